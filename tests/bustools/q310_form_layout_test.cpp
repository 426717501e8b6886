// The Q310 panel's buttons show their whole captions at every zoom.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "bustools/ui/q310_form.h"

namespace probar {
namespace {

// The part of a button that its caption may use, as the style draws it.
int CaptionRoom(const QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.features = button.isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
  return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

TEST(Q310FormLayout, EveryButtonCaptionFitsItsButton) {
  TQ310Form form(nullptr, {});
  form.show();
  for (int zoom = 1; zoom <= TQ310Form::kMaxZoom; ++zoom) {
    form.SetZoom(zoom);
    for (const char* name : {"RefreshButton", "SaveButton", "CopyButton"}) {
      auto* button = form.findChild<QPushButton*>(QLatin1String(name));
      ASSERT_NE(button, nullptr) << name;
      const int caption = button->fontMetrics().horizontalAdvance(button->text());
      EXPECT_LE(caption, CaptionRoom(*button)) << name << " at zoom " << zoom << ": " << button->width() << " wide";
      EXPECT_TRUE(form.rect().contains(button->geometry())) << name << " at zoom " << zoom;
    }
  }
}

}  // namespace
}  // namespace probar
