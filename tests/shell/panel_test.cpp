/*
 * Tests how the main window hosts panels in sub-windows: the host frame sized around the panel's
 * client area, bounds read from and written to ini sections, grid snapping of moves and of user
 * sizing drags, and the freeing of closed panels. Every test runs on ShellFixture, which supplies
 * `main` with the test panel types registered in place of the real ones. SetSnap flips the main
 * window's SnapToGrid menu action, and Drag imitates a mouse drag on a host frame. Tests that rely
 * on real frame geometry or mouse events call ShowMain first, so that the window is exposed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "test_panels.h"

using namespace probar;
using namespace probar::shelltest;

namespace {

using PanelTest = ShellFixture;

void SetSnap(TMainForm& main, bool on) {
  QAction* snap = main.MenuItem(QStringLiteral("SnapToGrid"));
  // The action is triggered rather than set, so it behaves as a menu click would. Each trigger
  // flips the check state, which is why it fires only when the state differs from `on`.
  if (snap->isChecked() != on) snap->trigger();
  ASSERT_EQ(snap->isChecked(), on);
}

// Drags the host's frame at `at` (host coordinates) by `by`, as the user does with the mouse.
void Drag(QMdiSubWindow* host, QPoint at, QPoint by) {
  QTest::mouseMove(host, at);
  QTest::mousePress(host, Qt::LeftButton, {}, at);
  QTest::mouseMove(host, at + by);
  QTest::mouseRelease(host, Qt::LeftButton, {}, at + by);
}

}  // namespace

TEST_F(PanelTest, HostIsSizedAroundTheClientArea) {
  ShowMain();
  auto* sizeable = Open<TLoggerForm>();
  auto* fixed = Open<TDisplayForm>();
  QCoreApplication::processEvents();
  // These are the client sizes that the TTestPanel constructor gives: 203 x 117 for a sizeable
  // panel and 150 x 90 for a fixed one.
  EXPECT_EQ(sizeable->size(), QSize(kSizeableWidth, kSizeableHeight));
  EXPECT_EQ(fixed->size(), QSize(kFixedWidth, kFixedHeight));
  const QMargins frame = sizeable->Host()->contentsMargins();
  // Bounds is the host's outer size, the client size plus the frame margins. With margins of 4 on
  // every side, for example, it would be 211 x 125.
  EXPECT_EQ(sizeable->Bounds().size(), QSize(kSizeableWidth + frame.left() + frame.right(),
                                             kSizeableHeight + frame.top() + frame.bottom()));
  EXPECT_EQ(fixed->Host()->minimumSize(), fixed->Host()->maximumSize()) << "a fixed border never changes size";
  EXPECT_FALSE(sizeable->HasFixedBorder());
  // TypeName gives the bare class name, the same name the factory registers.
  EXPECT_EQ(sizeable->TypeName(), "TLoggerForm");
}

TEST_F(PanelTest, PanelWithoutASizeGetsItsLayoutsSize) {
  // This replaces the TTerminalForm creator for this test only; TTestPanelTypes puts back the one
  // saved when the fixture was made.
  PanelFactory().Register(QStringLiteral("TTerminalForm"), [](QWidget* p, SendCallback s) {
    // The panel is never resized, so its size can only come from the layout's size hint, which the
    // child's 120 x 70 minimum drives.
    auto* panel = new TQProbarForm(p, std::move(s));
    auto* layout = new QVBoxLayout(panel);
    auto* child = new QWidget;
    child->setMinimumSize(120, 70);
    layout->addWidget(child);
    return panel;
  });
  TQProbarForm* panel = main.OpenPanel(QStringLiteral("TTerminalForm"));
  ASSERT_NE(panel, nullptr);
  const QMargins frame = panel->Host()->contentsMargins();
  EXPECT_EQ(panel->Bounds().size(), panel->sizeHint().grownBy(QMargins(frame.left(), frame.top(), frame.right(), frame.bottom())));
  // With a 120-wide child, the width taken from the hint stays well under 300.
  EXPECT_LT(panel->Bounds().width(), 300);
}

TEST_F(PanelTest, LoadAndSaveBounds) {
  auto* sizeable = Open<TLoggerForm>();
  auto* fixed = Open<TSceneForm>();
  sizeable->SetBounds(40, 48, 300, 200);
  // A fixed panel keeps its own size: the 10 x 10 is ignored, so fixedSize is read after this
  // call.
  fixed->SetBounds(40, 48, 10, 10);
  const QSize fixedSize = fixed->Bounds().size();

  TIniFile ini;
  // Section 2 spells its key "left", and the cases expect it to be read. Section 7 does not exist.
  ini.LoadFromText(
      "[0]\nLEFT=13\nWIDTH=250\nTOP=-21\nHEIGHT=180\n"
      "[1]\nTYPE=TLoggerForm\n"
      "[2]\nleft=5\n");
  struct Case {
    const char* what;
    TQProbarForm* panel;
    int section;
    QRect expected;
  };
  // The cases run in order on the same panels. A key that is absent keeps the value the previous
  // case left, so section 1 and section 7 change nothing.
  const Case cases[] = {
      {"sizeable: all four keys", sizeable, 0, QRect(13, -21, 250, 180)},
      {"sizeable: no position keys", sizeable, 1, QRect(13, -21, 250, 180)},
      {"sizeable: only LEFT", sizeable, 2, QRect(5, -21, 250, 180)},
      {"sizeable: missing section", sizeable, 7, QRect(5, -21, 250, 180)},
      {"fixed: size read but not applied", fixed, 0, QRect(QPoint(13, -21), fixedSize)},
      {"fixed: no position keys", fixed, 1, QRect(QPoint(13, -21), fixedSize)},
  };
  for (const Case& c : cases) {
    c.panel->LoadBounds(ini, c.section);
    EXPECT_EQ(c.panel->Bounds(), c.expected) << c.what;
  }

  TIniFile out;
  sizeable->SaveBounds(out, 4);
  // All four keys are written in the order LEFT, WIDTH, TOP, HEIGHT, from the bounds that the last
  // load left (5, -21, 250, 180).
  EXPECT_EQ(out.ToText(), "[4]\nLEFT=5\nWIDTH=250\nTOP=-21\nHEIGHT=180\n");
}

TEST_F(PanelTest, SnappingMovesOntoTheGrid) {
  ShowMain();
  auto* panel = Open<TLoggerForm>();
  auto* fixed = Open<TRemoteForm>();
  QMdiSubWindow* host = panel->Host();

  host->move(13, 21);
  EXPECT_EQ(host->pos(), QPoint(13, 21)) << "snapping is off";

  SetSnap(main, true);
  EXPECT_TRUE(panel->SnapFlag());
  EXPECT_TRUE(fixed->SnapFlag());
  const QSize size = host->size();
  // The grid step is 8, and positions truncate toward zero: 13,21 becomes 8,16, -3,30 becomes
  // 0,24, and -13,-5 becomes -8,0.
  const struct { QPoint to, snapped; } moves[] = {
      {{64, 64}, {64, 64}}, {{13, 21}, {8, 16}}, {{-3, 30}, {0, 24}}, {{-13, -5}, {-8, 0}},
  };
  for (const auto& m : moves) {
    host->move(m.to);
    EXPECT_EQ(host->pos(), m.snapped) << m.to.x() << "," << m.to.y();
    EXPECT_EQ(host->size(), size) << "a move keeps the size";
  }
  fixed->Host()->move(13, 21);
  EXPECT_EQ(fixed->Host()->pos(), QPoint(8, 16)) << "fixed panels snap their position";

  // Dragging the title bar.
  fixed->Host()->move(240, 240);
  host->move(16, 16);
  // Pressing at 40,10 grabs the frame top. 16,16 moved by 13,21 gives 29,37, which snaps to 24,32.
  Drag(host, QPoint(40, 10), QPoint(13, 21));
  EXPECT_EQ(host->pos(), QPoint(24, 32));

  SetSnap(main, false);
  EXPECT_FALSE(panel->SnapFlag());
  host->move(13, 21);
  EXPECT_EQ(host->pos(), QPoint(13, 21));
}

TEST_F(PanelTest, SizingDragsShrinkToTheGridByTheDraggedEdge) {
  ShowMain();
  auto* panel = Open<TLoggerForm>();
  QMdiSubWindow* host = panel->Host();
  SetSnap(main, true);

  host->setGeometry(16, 16, 200, 160);
  // The corner drag proposes 213 x 167. Each dimension truncates to whole grid steps, giving 208 x
  // 160, while the top-left corner stays at 16,16.
  Drag(host, QPoint(197, 157), QPoint(13, 7));
  EXPECT_EQ(host->geometry(), QRect(16, 16, 208, 160)) << "bottom-right corner";

  host->setGeometry(24, 16, 200, 160);
  // The left edge moves from 24 to 13, which makes the width 211. That truncates to 208, and the
  // left edge is recomputed from the fixed right edge: 224 - 208 = 16.
  Drag(host, QPoint(1, 80), QPoint(-11, 0));
  EXPECT_EQ(host->geometry(), QRect(16, 16, 208, 160)) << "left edge: the right edge stays at 224";

  // A size set by the program is no sizing drag: only the position snaps.
  host->setGeometry(16, 16, 203, 161);
  EXPECT_EQ(host->geometry(), QRect(16, 16, 203, 161));

  SetSnap(main, false);
  host->setGeometry(16, 16, 200, 160);
  Drag(host, QPoint(197, 157), QPoint(13, 7));
  EXPECT_EQ(host->geometry(), QRect(16, 16, 213, 167)) << "snapping off";

  // A fixed panel cannot be sized at all.
  auto* fixed = Open<TDisplayForm>();
  SetSnap(main, true);
  QMdiSubWindow* fixedHost = fixed->Host();
  fixedHost->move(32, 32);
  const QRect before = fixedHost->geometry();
  // The press lands just inside the bottom-right corner, the same spot used for the sizeable host
  // above.
  Drag(fixedHost, QPoint(before.width() - 2, before.height() - 2), QPoint(13, 7));
  EXPECT_EQ(fixedHost->size(), before.size());
}

TEST_F(PanelTest, ClosingFreesThePanel) {
  auto* byItself = Open<TLoggerForm>();
  auto* byHost = Open<TLoggerForm>();
  auto* stays = Open<TTerminalForm>();
  QPointer<TQProbarForm> a(byItself), b(byHost);
  // One panel is closed directly and one through its host; both must leave the panel list at once,
  // although deletion itself is deferred.
  byItself->close();
  byHost->Host()->close();
  EXPECT_EQ(main.Panels(), std::vector<TQProbarForm*>{stays});
  // Outside a running event loop deferred deletions wait for an explicit call.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(a.isNull()) << "closed by itself";
  EXPECT_TRUE(b.isNull()) << "closed by its sub-window";
}
