/*
 * Builds the modal command edit dialog with name, data and wait fields, ending it with one of
 * three results: OK, Cancel or Send. The Decimal and String buttons insert a bracket or quote pair
 * into the data field at the caret or over the selection. Clicking a button takes focus from the
 * field, so an event filter records the field's caret and selection when it loses focus, and
 * InsertPair uses that record. One dialog instance is shared by all callers and is deleted after
 * the application object goes away.
 */
#include "bustools/ui/dlg_command_edit.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace probar {

TDlgCommandEdit::TDlgCommandEdit(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("DlgCommandEdit"));
  setWindowTitle(QStringLiteral("Edit Command"));
  setModal(true);

  // Each widget gets an object name so it can be looked up by name.
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };

  EdtName = new QLineEdit(this);
  named(EdtName, "EdtName");
  BtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  named(BtnCancel, "BtnCancel");
  BtnOk = new QPushButton(QStringLiteral("&Ok"), this);
  named(BtnOk, "BtnOk");
  BtnOk->setDefault(true);
  Data = new QGroupBox(QStringLiteral("Data"), this);
  named(Data, "Data");
  EdtData = new QLineEdit(Data);
  named(EdtData, "EdtData");
  EdtData->setMinimumWidth(300);
  BtnDecimal = new QPushButton(QStringLiteral("&Decimal"), Data);
  named(BtnDecimal, "BtnDecimal");
  BtnString = new QPushButton(QStringLiteral("&String"), Data);
  named(BtnString, "BtnString");
  BtnClear = new QPushButton(QStringLiteral("C&lear"), Data);
  named(BtnClear, "BtnClear");
  Button1 = new QPushButton(QStringLiteral("S&end"), Data);
  named(Button1, "Button1");
  EdtWait = new QLineEdit(this);
  named(EdtWait, "EdtWait");
  EdtWait->setFixedWidth(80);
  // With auto-default off, a focused data button does not take over as the default, so Return
  // still means OK.
  for (QPushButton* b : {BtnDecimal, BtnString, BtnClear, Button1}) b->setAutoDefault(false);

  auto* dataLayout = new QVBoxLayout(Data);
  dataLayout->addWidget(EdtData);
  auto* dataButtons = new QHBoxLayout;
  dataButtons->addWidget(BtnDecimal);
  dataButtons->addWidget(BtnString);
  dataButtons->addStretch(1);
  dataButtons->addWidget(Button1);
  dataButtons->addWidget(BtnClear);
  dataLayout->addLayout(dataButtons);

  auto* waitRow = new QHBoxLayout;
  waitRow->addWidget(new QLabel(QStringLiteral("Sequencer Wait Time:"), this));
  waitRow->addWidget(EdtWait);
  waitRow->addWidget(new QLabel(QStringLiteral("ms"), this));
  waitRow->addStretch(1);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);

  auto* nameRow = new QHBoxLayout;
  auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
  nameLabel->setBuddy(EdtName);
  nameRow->addWidget(nameLabel);
  nameRow->addWidget(EdtName, 1);
  nameRow->addWidget(BtnOk);
  nameRow->addWidget(BtnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Data);
  layout->addLayout(waitRow);
  layout->addWidget(line);
  layout->addLayout(nameRow);
  // SetFixedSize fixes the dialog at its layout's size hint, so it cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Tab runs name, Cancel, OK, then the data group and wait, not the top-to-bottom layout order.
  setTabOrder(EdtName, BtnCancel);
  setTabOrder(BtnCancel, BtnOk);
  setTabOrder(BtnOk, EdtData);
  setTabOrder(EdtData, BtnDecimal);
  setTabOrder(BtnDecimal, BtnString);
  setTabOrder(BtnString, BtnClear);
  setTabOrder(BtnClear, Button1);
  setTabOrder(Button1, EdtWait);

  connect(BtnOk, &QPushButton::clicked, this, &TDlgCommandEdit::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &TDlgCommandEdit::reject);
  connect(Button1, &QPushButton::clicked, this, &TDlgCommandEdit::Button1Click);
  connect(BtnDecimal, &QPushButton::clicked, this, &TDlgCommandEdit::BtnDecimalClick);
  connect(BtnString, &QPushButton::clicked, this, &TDlgCommandEdit::BtnStringClick);
  connect(BtnClear, &QPushButton::clicked, this, &TDlgCommandEdit::BtnClearClick);
  // The filter tracks the data field's focus for InsertPair.
  EdtData->installEventFilter(this);
}

void TDlgCommandEdit::setVisible(bool visible) {
  // Centred only on the step from hidden to shown: on the parent's window, or else on the active
  // window.
  if (visible && !isVisible()) {
    // Centred on the main window every time it is shown.
    QWidget* anchor = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (anchor && anchor != this) {
      adjustSize();
      move(anchor->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    }
  }
  QDialog::setVisible(visible);
  if (!visible) return;
  // A new showing forgets any selection saved during an earlier one.
  dataLeft_ = false;
  // Focus goes to the name while it is empty, otherwise to the end of the data with nothing
  // selected.
  if (EdtName->text().isEmpty()) {
    EdtName->setFocus(Qt::OtherFocusReason);
  } else {
    EdtData->setFocus(Qt::OtherFocusReason);
    EdtData->deselect();
    EdtData->end(false);
  }
}

// done with the dialog's own codes, so exec returns mrCancel, mrOk or mrSend.
void TDlgCommandEdit::reject() { done(mrCancel); }
void TDlgCommandEdit::accept() { done(mrOk); }
void TDlgCommandEdit::Button1Click() { done(mrSend); }

void TDlgCommandEdit::BtnDecimalClick() { InsertPair(QStringLiteral("()")); }
void TDlgCommandEdit::BtnStringClick() { InsertPair(QStringLiteral("\"\"")); }

void TDlgCommandEdit::BtnClearClick() {
  EdtData->clear();
  EdtData->setFocus(Qt::OtherFocusReason);
}

void TDlgCommandEdit::InsertPair(const QString& pair) {
  int start = savedStart_;
  int length = savedLength_;
  // While the data field still has focus, its current selection is used; once focus has left, the
  // one saved by eventFilter is used.
  if (!dataLeft_) {
    start = EdtData->hasSelectedText() ? EdtData->selectionStart() : EdtData->cursorPosition();
    length = static_cast<int>(EdtData->selectedText().size());
  }
  const int size = static_cast<int>(EdtData->text().size());
  // Clamped because the text may have changed since the position was saved.
  start = std::clamp(start, 0, size);
  length = std::clamp(length, 0, size - start);
  EdtData->setFocus(Qt::OtherFocusReason);
  EdtData->setSelection(start, length);
  EdtData->insert(pair);
  // The pair replaces the selection and the caret lands between its two characters: "ab" with the
  // caret at 1 becomes "a()b" with the caret at 2.
  EdtData->setCursorPosition(start + 1);
}

bool TDlgCommandEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EdtData && event->type() == QEvent::FocusIn) dataLeft_ = false;
  // Saved on focus out because a button click moves focus away before the button's handler runs.
  if (watched == EdtData && event->type() == QEvent::FocusOut) {
    dataLeft_ = true;
    savedStart_ =
        EdtData->hasSelectedText() ? EdtData->selectionStart() : EdtData->cursorPosition();
    savedLength_ = static_cast<int>(EdtData->selectedText().size());
  }
  return QDialog::eventFilter(watched, event);
}

namespace {

// QPointer turns null if the dialog is deleted elsewhere, for example with its parent; a new one
// is then made.
QPointer<TDlgCommandEdit> sharedDialog;

void DeleteSharedDialog() { delete sharedDialog.data(); }

}  // namespace

TDlgCommandEdit* CreateCommandEditDialog(QWidget* parent) {
  // The post routine is added once only, even when the dialog is made again, because it deletes
  // whatever the pointer holds at shutdown.
  static bool cleanupAdded = false;
  if (!sharedDialog) {
    // parent counts only when a dialog is made; while one exists, it is returned whatever parent
    // is passed.
    sharedDialog = new TDlgCommandEdit(parent);
    if (!cleanupAdded) {
      // A dialog without a parent would outlive the application object.
      qAddPostRoutine(DeleteSharedDialog);
      cleanupAdded = true;
    }
  }
  return sharedDialog.data();
}

// Parentless access to the shared dialog; one made here is freed by the post routine.
TDlgCommandEdit* CommandEditDialog() { return CreateCommandEditDialog(nullptr); }

}  // namespace probar
