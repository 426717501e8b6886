#include "link/ui/qcom_form.h"

#include "platform/settings_store.h"

namespace probar {

struct TQComForm::Impl {
  StatusCallback status;
  FrameDecoder decoder;
};

TQComForm::TQComForm(QWidget* parent) : QDialog(parent), d_(new Impl) {
  setWindowTitle(QStringLiteral("Connection Setup"));
}

TQComForm::~TQComForm() { delete d_; }

void TQComForm::SetStatusCallback(StatusCallback callback) { d_->status = std::move(callback); }

void TQComForm::SetReceiveCallback(FrameDecoder::PacketHandler callback) {
  d_->decoder.SetPacketHandler(std::move(callback));
}

void TQComForm::SendFrame(const uint8_t* bytes, int count) { (void)EncodeFrame(bytes, count); }

void TQComForm::SaveSettings(TSettingsStore&) {}
void TQComForm::LoadSettings(TSettingsStore&) {}
void TQComForm::OpenConnection() {
  if (d_->status) d_->status(QStringLiteral("No connection established."));
}
void TQComForm::CloseConnection() {}
bool TQComForm::IsEchoing() const { return false; }

}  // namespace probar
