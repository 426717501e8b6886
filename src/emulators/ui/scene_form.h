/*
 * Declares the scene manager panel. Its click and timer handlers are public so they can be driven
 * directly, and accessors expose the mode, the model, the scene buttons, the room list, both
 * timers and the store-wait flag. mode_, storeWaiting_ and the model's selected scene together
 * decide which controls are enabled and what a click sends.
 */
#pragma once

#include <memory>

#include "emulators/qlib_api.h"
#include "emulators/ui/qlib_panel_library.h"
#include "emulators/scene_model.h"
#include "shell/ui/qprobar_form.h"

class QFrame;
class QListWidget;
class QPushButton;
class QTimer;

namespace probar {

// "Scene Manager": recalls and stores the 16 scenes of the multiroom installation.
class TSceneForm : public TQProbarForm {
  Q_OBJECT
 public:
  // None holds until the first Recall or Store click; in None, a scene click only selects the
  // scene and refreshes the ticks.
  enum class TMode { None, Recall, Store };

  // library: nullptr for the protocol library itself.
  TSceneForm(QWidget* parent, SendCallback send, TQLibApi* library = nullptr);
  ~TSceneForm() override;

  void ReceivePacket(uint8_t* bytes, int count, double time) override;

  void SpeedButtonRecallClick();
  void SpeedButtonStoreClick();
  // index 0..15: the button captioned index + 1.
  void SceneButtonClick(int index);
  void ButtonStoreClick();
  void ButtonAllClick();
  void ButtonNoneClick();
  void QLibTimerTimer();
  // The end of the second after a store.
  void StoreTimerTimer();

  TMode Mode() const { return mode_; }
  const TSceneModel& Model() const { return model_; }
  // There is no range check: index must be 0 to kSceneCount - 1.
  QPushButton* SceneButton(int index) const { return sceneButtons_[index]; }
  QListWidget* RoomList() const { return roomList_; }
  QTimer* StoreTimer() const { return storeTimer_; }
  // Dereferences library_, so it is valid only while the library exists.
  QTimer* QLibTimer() const { return library_->Timer(); }
  bool StoreWaiting() const { return storeWaiting_; }

 private:
  void LibraryEvent(uint32_t event, const uint8_t* data, int32_t value);
  void EnterMode(TMode mode);
  void SendRequests();
  void UpdateTicks(int room);
  void UpdateAllTicks();
  void UpdateEnabled();
  void SetFrameColour(QFrame* frame, const QColor& colour);

  TSceneModel model_;
  std::unique_ptr<TQLibPanelLibrary> library_;
  TMode mode_ = TMode::None;
  bool storeWaiting_ = false;
  QPushButton* speedButtonRecall_ = nullptr;
  QPushButton* speedButtonStore_ = nullptr;
  QFrame* shapeRecall_ = nullptr;
  QFrame* shapeStore_ = nullptr;
  QFrame* shapeScene_ = nullptr;
  QPushButton* sceneButtons_[TSceneModel::kSceneCount] = {};
  QPushButton* buttonStore_ = nullptr;
  QPushButton* buttonAll_ = nullptr;
  QPushButton* buttonNone_ = nullptr;
  QListWidget* roomList_ = nullptr;
  QTimer* storeTimer_ = nullptr;
};

}  // namespace probar
