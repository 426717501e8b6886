/*
 * Tests for the terminal/sequencer form and its command edit dialog, run without a bus or real
 * modal loops. The fixture builds a form whose send callback, error reporter and dialog runner
 * only record what they receive. Each test scripts dialog answers in `steps`, acts through buttons
 * or direct calls, and checks the recorded packets, error texts, dialog visits and grid cells.
 * Rows are addressed by their 1-based command numbers. The dialog tests drive a real
 * TDlgCommandEdit with synthetic mouse and key events, and the last test checks that the shared
 * dialog is created once.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

#include "bustools/ui/dlg_command_edit.h"
#include "bustools/ui/terminal_form.h"
#include "base/ini_file.h"
#include "support/test_support.h"

using namespace probar;

namespace {

using Packet = std::vector<uint8_t>;

// What the dialog runner does at each showing: the fields it finds, the texts it leaves, and
// the modal result.
struct DialogVisit {
  // Texts of the name, data and wait fields as the form filled them in, before the runner changes
  // anything.
  QString name, data, wait;
};
struct DialogStep {
  // Returned by the runner as the dialog's modal result, e.g. TDlgCommandEdit::mrOk or mrSend.
  int result;
  std::optional<QString> data;  // typed into the data field before closing
  std::optional<QString> name;
};

class TerminalTest : public ::testing::Test {
 protected:
  // Every packet handed to the send callback, in order.
  std::vector<Packet> sent;
  QStringList errors;
  std::vector<DialogVisit> visits;
  // Scripted answers, one taken per showing of the dialog; once empty the runner answers mrCancel,
  // so a form that shows the dialog again after an error still comes to an end.
  std::deque<DialogStep> steps;
  std::unique_ptr<TTerminalForm> form;

  void SetUp() override {
    // The nullptr parent makes the form a top-level window; the callback copies the n bytes at b
    // into sent.
    form = std::make_unique<TTerminalForm>(nullptr, [this](const uint8_t* b, int n) {
      sent.emplace_back(b, b + n);
    });
    form->SetErrorReporter([this](const QString& text) { errors << text; });
    // Stands in for the modal exec: records the fields, applies the next scripted step and returns
    // its result.
    form->SetDialogRunner([this](TDlgCommandEdit& d) {
      visits.push_back({d.EdtName->text(), d.EdtData->text(), d.EdtWait->text()});
      if (steps.empty()) return int(TDlgCommandEdit::mrCancel);
      // Copied before pop_front, which destroys the front element.
      const DialogStep step = steps.front();
      steps.pop_front();
      if (step.data) d.EdtData->setText(*step.data);
      if (step.name) d.EdtName->setText(*step.name);
      return step.result;
    });
  }

  // row is the 1-based command number, so it maps to model row row-1; column 0 holds the number, 1
  // the name, 2 the data and 3 the wait.
  QString Grid(int row, int column) const {
    QAbstractItemModel* model = form->StringGrid->model();
    return model->data(model->index(row - 1, column)).toString();
  }
  QString Header(int column) const {
    return form->StringGrid->model()->headerData(column, Qt::Horizontal).toString();
  }
  // Row r gets name "n<r>", data r as two lowercase hex digits (row 3 gives "03", row 10 gives
  // "0a") and wait "10".
  void Fill(int rows) {
    for (int r = 1; r <= rows; ++r)
      form->SetCommand(r, QString("n%1").arg(r), QString("%1").arg(r, 2, 16, QChar('0')), "10");
  }
};

}  // namespace

TEST_F(TerminalTest, GridLayout) {
  form->show();
  // Section sizes depend on the laid-out widget, so the checks wait until the window is shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(form->windowTitle(), "Terminal/Sequencer");
  EXPECT_EQ(form->StringGrid->model()->rowCount(), 30);
  EXPECT_EQ(QStringList({Header(0), Header(1), Header(2), Header(3)}),
            QStringList({"#", "Name", "Data", "Wait"}));
  for (int r = 1; r <= 30; ++r) {
    EXPECT_EQ(Grid(r, 0), QString::number(r));
    EXPECT_EQ(Grid(r, 1) + Grid(r, 2) + Grid(r, 3), "");
  }
  EXPECT_EQ(form->SelectedRow(), 1);
  EXPECT_FALSE(form->SequencerTimer->isActive());
  // With NoFocus a mouse click on these buttons leaves the keyboard focus where it was.
  for (QPushButton* b : {form->ButtonInsert, form->ButtonCopy, form->BtnDelete, form->BtnEdit,
                         form->SpeedButtonSequencer, form->BtnSend})
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
  const QHeaderView* header = form->StringGrid->horizontalHeader();
  const int numbers = header->sectionSize(0);
  // The number column is at least 18 pixels wide and fits the widest number, "30", plus 6.
  EXPECT_GE(numbers, 18);
  EXPECT_GE(numbers, form->StringGrid->fontMetrics().horizontalAdvance("30") + 6);
  EXPECT_EQ(header->sectionSize(1), 80);
  EXPECT_EQ(header->sectionSize(3), 40);
  // Data takes the rest of the width: with a 20-pixel number column on a 400-pixel grid it gets
  // 400 - 20 - 138 = 242.
  EXPECT_EQ(header->sectionSize(2), form->StringGrid->width() - numbers - 138);
}

TEST_F(TerminalTest, SendsTheSelectedRow) {
  struct Case {
    QString data;
    std::optional<Packet> packet;  // nullopt: nothing sent
    bool error;
  };
  // Blanks alone send an empty packet while an empty string sends nothing; é is Latin-1 and goes
  // out as its one byte 0xE9; hex digits without blanks between them are rejected.
  const std::vector<Case> cases = {
      {"55 01 02", Packet{0x55, 0x01, 0x02}, false},
      {"", std::nullopt, false},
      {"  ", Packet{}, false},
      {"\"\"", Packet{}, false},
      {"\"\u00e9\"", Packet{0xE9}, false},
      {"\"\u20ac\"", std::nullopt, true},  // no single-byte code: never sent as "?"
      {"550102", std::nullopt, true},
  };
  // Each case starts with empty recorders; no steps are scripted, so any dialog opened by an error
  // is cancelled.
  for (const auto& c : cases) {
    sent.clear();
    errors.clear();
    visits.clear();
    form->SetCommand(4, "x", c.data, "0");
    form->SelectCommandRow(4);
    form->BtnSend->click();
    if (c.packet) {
      ASSERT_EQ(sent.size(), 1u) << c.data.toStdString();
      EXPECT_EQ(sent[0], *c.packet) << c.data.toStdString();
    } else {
      EXPECT_TRUE(sent.empty()) << c.data.toStdString();
    }
    EXPECT_EQ(errors, c.error ? QStringList{"Error in data string."} : QStringList{});
    // A data string error opens the dialog for the row.
    ASSERT_EQ(visits.size(), c.error ? 1u : 0u) << c.data.toStdString();
    if (c.error) {
      // The dialog opens on the failing row with its data unchanged.
      EXPECT_EQ(visits[0].data, c.data);
    }
  }
}

TEST_F(TerminalTest, DoubleClickSends) {
  form->SetCommand(2, "x", "01 02", "0");
  form->resize(400, 400);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // Model row 1, column 2 is the Data cell of command row 2.
  const QRect cell = form->StringGrid->visualRect(form->StringGrid->model()->index(1, 2));
  // Mapped to the form's coordinates, which for the top-level form are those of its window handle.
  const QPoint at = form->StringGrid->viewport()->mapTo(form.get(), cell.center());
  QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, at);
  EXPECT_EQ(form->SelectedRow(), 2);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Packet{0x01, 0x02}));
}

TEST_F(TerminalTest, EditWritesBackOnOkOnly) {
  form->SetCommand(3, "old", "01", "5");
  form->SelectCommandRow(3);

  // Ok copies the typed name and data into row 3 and sends nothing.
  steps = {{TDlgCommandEdit::mrOk, QString("02 03"), QString("new")}};
  form->BtnEdit->click();
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].name, "old");
  EXPECT_EQ(visits[0].data, "01");
  EXPECT_EQ(visits[0].wait, "5");
  EXPECT_EQ(Grid(3, 1), "new");
  EXPECT_EQ(Grid(3, 2), "02 03");
  EXPECT_TRUE(sent.empty());

  // Send, a malformed Send (message, shown again), then Cancel: sent, row unchanged.
  visits.clear();
  // Send transmits the typed data without storing it and shows the dialog again; "(7)" gives the
  // byte 7, "(777)" is reported as an error, and Cancel ends the loop.
  steps = {{TDlgCommandEdit::mrSend, QString("(7)"), {}},
           {TDlgCommandEdit::mrSend, QString("(777)"), {}},
           {TDlgCommandEdit::mrCancel, {}, {}}};
  form->BtnEdit->click();
  EXPECT_EQ(visits.size(), 3u);
  // The third showing still holds the rejected "(777)", so a failed Send keeps what was typed.
  EXPECT_EQ(visits[2].data, "(777)");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], Packet{0x07});
  EXPECT_EQ(errors, QStringList{"Error in data string."});
  EXPECT_EQ(Grid(3, 1), "new");
  EXPECT_EQ(Grid(3, 2), "02 03");
}

TEST_F(TerminalTest, DeleteInsertCopy) {
  Fill(30);
  form->SelectCommandRow(5);
  // Delete moves rows 6 to 30 up by one and blanks row 30, while the number column stays 1 to 30.
  form->BtnDelete->click();
  for (int r = 1; r <= 30; ++r) EXPECT_EQ(Grid(r, 0), QString::number(r));
  EXPECT_EQ(Grid(5, 1), "n6");
  EXPECT_EQ(Grid(29, 1), "n30");
  EXPECT_EQ(Grid(30, 1) + Grid(30, 2) + Grid(30, 3), "");

  form->SelectCommandRow(2);
  // Insert opens a blank row at the selection and pushes the rest down; row 30 was blank after the
  // delete, so n30 moves from row 29 into it.
  form->ButtonInsert->click();
  EXPECT_EQ(Grid(2, 1) + Grid(2, 2) + Grid(2, 3), "");
  EXPECT_EQ(Grid(3, 1), "n2");
  EXPECT_EQ(Grid(30, 1), "n30");
  EXPECT_EQ(form->SelectedRow(), 2);

  // Copy: the command stands twice, the lower one is edited.
  form->SelectCommandRow(3);
  steps = {{TDlgCommandEdit::mrOk, {}, QString("n2 copy")}};
  // Copy duplicates row 3 into row 4, shifts the rows below down by one, selects the copy and
  // opens the dialog on it; the scripted Ok renames only the copy.
  form->ButtonCopy->click();
  EXPECT_EQ(form->SelectedRow(), 4);
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].name, "n2");
  EXPECT_EQ(Grid(3, 1), "n2");
  EXPECT_EQ(Grid(4, 1), "n2 copy");
  EXPECT_EQ(Grid(4, 2), Grid(3, 2));
  EXPECT_EQ(Grid(5, 1), "n3");

  // Row 30 has no room for the copy: nothing changes, no dialog.
  visits.clear();
  form->SetCommand(30, "last", "30", "1");
  form->SelectCommandRow(30);
  // A copy of row 30 would need a row 31, so the button does nothing.
  form->ButtonCopy->click();
  EXPECT_TRUE(visits.empty());
  EXPECT_EQ(Grid(30, 1), "last");
  // Row 29 holds n28, where the earlier copy's shift put it.
  EXPECT_EQ(Grid(29, 1), "n28");
  EXPECT_EQ(form->SelectedRow(), 30);
}

TEST_F(TerminalTest, SequencerButtonAndTimer) {
  Fill(3);
  form->SetCommand(2, "n2", "02", "250");
  form->SpeedButtonSequencer->click();
  ASSERT_TRUE(form->SpeedButtonSequencer->isChecked());
  EXPECT_TRUE(form->SequencerTimer->isActive());
  EXPECT_EQ(form->SequencerTimer->interval(), 10);
  // Ticks are called directly so the count does not depend on timing; the click and four ticks
  // give five packets, and rows 4 to 30 have empty data, so row 3 is followed by row 1.
  for (int i = 0; i < 4; ++i) form->SequencerTimerTimer();
  EXPECT_EQ(sent, (std::vector<Packet>{{0x01}, {0x02}, {0x03}, {0x01}, {0x02}}));
  // After the last packet, row 2 with its wait of 250 is both the selected row and the source of
  // the interval.
  EXPECT_EQ(form->SequencerTimer->interval(), 250);
  EXPECT_EQ(form->SelectedRow(), 2);

  form->SpeedButtonSequencer->click();  // up: stops
  EXPECT_FALSE(form->SpeedButtonSequencer->isChecked());
  EXPECT_FALSE(form->SequencerTimer->isActive());

  // A wait of 0 halts with the button down; a data string error releases it.
  sent.clear();
  // With a wait of 0 on row 2 the sequence halts after sending it: the timer stops but the button
  // stays down until clicked.
  form->SetCommand(2, "n2", "02", "0");
  form->SpeedButtonSequencer->click();
  form->SequencerTimerTimer();
  EXPECT_EQ(sent, (std::vector<Packet>{{0x01}, {0x02}}));
  EXPECT_FALSE(form->SequencerTimer->isActive());
  EXPECT_TRUE(form->SpeedButtonSequencer->isChecked());
  form->SpeedButtonSequencer->click();

  sent.clear();
  // "0x02" is rejected as data, so the sequence stops at row 2 after sending only row 1.
  form->SetCommand(2, "n2", "0x02", "5");
  form->SpeedButtonSequencer->click();
  form->SequencerTimerTimer();
  EXPECT_EQ(sent, (std::vector<Packet>{{0x01}}));
  EXPECT_EQ(errors, QStringList{"Error in data string."});
  EXPECT_FALSE(form->SpeedButtonSequencer->isChecked());
  EXPECT_FALSE(form->SequencerTimer->isActive());
  EXPECT_TRUE(visits.empty()) << "the sequencer does not open the dialog";
}

TEST_F(TerminalTest, SequencerRunsOnItsTimer) {
  Fill(2);
  form->SetCommand(1, "a", "01", "1");
  form->SetCommand(2, "b", "02", "1");
  form->SpeedButtonSequencer->click();
  EXPECT_TRUE(test::WaitUntil([&] { return sent.size() >= 5; }));
  form->SpeedButtonSequencer->click();
  ASSERT_GE(sent.size(), 5u);
  // Rows 1 and 2 alternate, so whatever count was reached, packets 3 and 4 are 01 and then 02.
  EXPECT_EQ(sent[2], Packet{0x01});
  EXPECT_EQ(sent[3], Packet{0x02});
}

TEST_F(TerminalTest, WorkspaceRoundTripKeepsBlanks) {
  // Leading and trailing blanks, an empty wait and a Latin-1 character must all survive the round
  // trip.
  form->SetCommand(1, " name ", "  01 ", "");
  form->SetCommand(30, "", "\"a\u00e9\"", "100");
  form->SelectCommandRow(7);
  TIniFile ini;
  // The section is named by the number passed, "2"; every row writes NAME, DATA and WAIT keys
  // numbered 1 to 30, blank rows included.
  form->SaveToIni(ini, 2);
  int keys = 0;
  for (const char* key : {"NAME", "DATA", "WAIT"}) {
    for (int r = 1; r <= 30; ++r) {
      const std::string value = ini.ReadString("2", key + std::to_string(r), "");
      ASSERT_FALSE(value.empty());
      // The leading '#' keeps an empty or blank-edged value a nonempty string.
      EXPECT_EQ(value[0], '#');
      ++keys;
    }
  }
  EXPECT_EQ(keys, 90);
  EXPECT_EQ(ini.ReadString("2", "NAME1", ""), "# name ");
  // The é of row 30 is stored as the single Latin-1 byte 0xE9.
  EXPECT_EQ(ini.ReadString("2", "DATA30", ""), "#\"a\xE9\"");
  EXPECT_EQ(ini.ReadString("2", "WAIT1", "x"), "#");
  EXPECT_TRUE(ini.ValueExists("2", "LEFT"));

  ini.WriteString("2", "NAME2", "#  x ");
  // Loading drops the first character of each value without checking it, so "x01" loads as "01".
  ini.WriteString("2", "DATA2", "x01");  // whatever the first character is, it goes
  TTerminalForm other(nullptr, SendCallback());
  other.LoadFromIni(ini, 2);
  EXPECT_EQ(other.Commands().Cell(1, cfName), " name ");
  EXPECT_EQ(other.Commands().Cell(1, cfData), "  01 ");
  EXPECT_EQ(other.Commands().Cell(1, cfWait), "");
  EXPECT_EQ(other.Commands().Cell(2, cfName), "  x ");
  EXPECT_EQ(other.Commands().Cell(2, cfData), "01");
  EXPECT_EQ(other.Commands().Cell(30, cfData), "\"a\u00e9\"");
  EXPECT_EQ(other.Commands().Cell(30, cfWait), "100");
  // A loaded form starts on row 1 in the Name column, not on the saved row 7.
  EXPECT_EQ(other.SelectedRow(), 1);
  EXPECT_EQ(other.StringGrid->currentIndex().column(), 1);
}

TEST_F(TerminalTest, WorkspaceKeepsCharactersBeyondLatin1) {
  // Written as "?" the string would come back sending 3F, a byte the user never typed.
  const QString euro = QString::fromUtf8("\"\u20ac\"");
  const QString latin = QString::fromUtf8("\"\u00c3\u0082\"");  // Latin-1 that looks like UTF-8
  // Row 1 holds characters Latin-1 cannot hold, in both name and data; row 2 holds only Latin-1.
  form->SetCommand(1, QString::fromUtf8("Euro \u20ac"), euro, "1");
  form->SetCommand(2, QString::fromUtf8("caf\u00e9"), latin, "1");
  TIniFile ini;
  form->SaveToIni(ini, 1);
  // Latin-1 text is still written as single bytes, so é becomes 0xE9.
  EXPECT_EQ(ini.ReadString("1", "NAME2", ""), "#caf\xE9");
  TTerminalForm other(nullptr, [this](const uint8_t* b, int n) { sent.emplace_back(b, b + n); });
  other.SetErrorReporter([this](const QString& text) { errors << text; });
  other.SetDialogRunner([](TDlgCommandEdit&) { return int(TDlgCommandEdit::mrCancel); });
  other.LoadFromIni(ini, 1);
  // Text beyond Latin-1 comes back unchanged, and Latin-1 bytes that look like UTF-8 are not
  // decoded as UTF-8.
  EXPECT_EQ(other.Commands().Cell(1, cfName), QString::fromUtf8("Euro \u20ac"));
  EXPECT_EQ(other.Commands().Cell(1, cfData), euro);
  EXPECT_EQ(other.Commands().Cell(2, cfName), QString::fromUtf8("caf\u00e9"));
  EXPECT_EQ(other.Commands().Cell(2, cfData), latin);
  // Row 1 is selected after loading; the euro sign has no byte, so nothing goes out and the error
  // is reported.
  other.BtnSend->click();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(errors, QStringList{"Error in data string."});
}

// ---- the command edit dialog ------------------------------------------------------------

namespace {

class DialogTest : public ::testing::Test {
 protected:
  TDlgCommandEdit dialog;

  void Show(const QString& name, const QString& data) {
    dialog.EdtName->setText(name);
    dialog.EdtData->setText(data);
    dialog.show();
    // The focus checks need the dialog active, not just visible.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }
  int ExecAndThen(std::function<void()> action) {
    // A zero timer fires inside exec()'s own event loop, so the action runs while the dialog is
    // modal and its result is what exec() returns.
    QTimer::singleShot(0, &dialog, action);
    return dialog.exec();
  }
};

}  // namespace

TEST_F(DialogTest, Controls) {
  EXPECT_EQ(dialog.windowTitle(), "Edit Command");
  EXPECT_EQ(dialog.BtnOk->text(), "&Ok");
  EXPECT_EQ(dialog.BtnCancel->text(), "&Cancel");
  EXPECT_EQ(dialog.Button1->text(), "S&end");
  EXPECT_EQ(dialog.BtnClear->text(), "C&lear");
  EXPECT_TRUE(dialog.BtnOk->isDefault());
  // Tab order.
  QWidget* w = dialog.EdtName;
  std::vector<QWidget*> order;
  // Walks the focus chain from the name field, skipping widgets that are neither line edits nor
  // buttons, until nine are collected.
  for (int i = 0; i < 9; ++i, w = w->nextInFocusChain()) {
    while (!w->inherits("QLineEdit") && !w->inherits("QPushButton"))
      w = w->nextInFocusChain();
    order.push_back(w);
  }
  EXPECT_EQ(order, (std::vector<QWidget*>{dialog.EdtName, dialog.BtnCancel, dialog.BtnOk,
                                          dialog.EdtData, dialog.BtnDecimal, dialog.BtnString,
                                          dialog.BtnClear, dialog.Button1, dialog.EdtWait}));
}

TEST_F(DialogTest, DecimalAndStringInsertTheirMarks) {
  struct Case {
    const char* button;
    int selectionStart, selectionLength;  // length 0: the caret at selectionStart
    QString text;
    int caret;
  };
  // Decimal inserts "()" and string a pair of quotes, replacing any selection and leaving the
  // caret between the marks: "55 01" with the caret at 3 becomes "55 ()01" with the caret at 4.
  const Case cases[] = {
      {"decimal", 3, 0, "55 ()01", 4},
      {"decimal", 3, 2, "55 ()", 4},
      {"string", 3, 0, "55 \"\"01", 4},
      {"string", 0, 5, "\"\"", 1},
      {"decimal", 5, 0, "55 01()", 6},
  };
  for (const auto& c : cases) {
    Show("n", "55 01");
    dialog.EdtData->setFocus();
    if (c.selectionLength)
      dialog.EdtData->setSelection(c.selectionStart, c.selectionLength);
    else
      dialog.EdtData->setCursorPosition(c.selectionStart);
    // Clicking the button takes the focus from the data field first.
    QTest::mouseClick(std::string(c.button) == "decimal" ? dialog.BtnDecimal : dialog.BtnString,
                      Qt::LeftButton);
    EXPECT_EQ(dialog.EdtData->text(), c.text);
    EXPECT_EQ(dialog.EdtData->cursorPosition(), c.caret) << c.text.toStdString();
    // The focus is back in the data field after the click.
    EXPECT_EQ(dialog.focusWidget(), dialog.EdtData);
    dialog.hide();
  }
  Show("n", "55 01");
  QTest::mouseClick(dialog.BtnClear, Qt::LeftButton);
  EXPECT_EQ(dialog.EdtData->text(), "");
  EXPECT_EQ(dialog.focusWidget(), dialog.EdtData);
}

TEST_F(DialogTest, FocusOnShowing) {
  Show("", "55 01");
  // An empty name puts the focus in the name field; with a name it goes to the data field, caret
  // at the end (5 for "55 01") and nothing selected.
  EXPECT_EQ(dialog.focusWidget(), dialog.EdtName);
  dialog.hide();
  Show("name", "55 01");
  EXPECT_EQ(dialog.focusWidget(), dialog.EdtData);
  EXPECT_EQ(dialog.EdtData->cursorPosition(), 5);
  EXPECT_FALSE(dialog.EdtData->hasSelectedText());
  dialog.hide();
}

TEST_F(DialogTest, ModalResults) {
  // Ok gives 1, Cancel 2, Send 4; Escape and closing the window count as Cancel.
  EXPECT_EQ(ExecAndThen([&] { dialog.BtnOk->click(); }), 1);
  EXPECT_EQ(ExecAndThen([&] { dialog.BtnCancel->click(); }), 2);
  EXPECT_EQ(ExecAndThen([&] { dialog.Button1->click(); }), 4);
  EXPECT_EQ(ExecAndThen([&] { QTest::keyClick(&dialog, Qt::Key_Escape); }), 2);
  EXPECT_EQ(ExecAndThen([&] { dialog.close(); }), 2);
  dialog.EdtName->setText("n");
  // Return in the data field triggers the default Ok button.
  EXPECT_EQ(ExecAndThen([&] { QTest::keyClick(dialog.EdtData, Qt::Key_Return); }), 1);
  // OK accepts anything; the dialog checks nothing.
  dialog.EdtData->setText("(999");
  dialog.EdtWait->setText("soon");
  // Ok returns 1 even for malformed data and a non-numeric wait, and leaves the text as typed.
  EXPECT_EQ(ExecAndThen([&] { dialog.BtnOk->click(); }), 1);
  EXPECT_EQ(dialog.EdtData->text(), "(999");
}

TEST(SharedCommandEditDialog, CreatedOnce) {
  // The create function returns a non-null dialog, and CommandEditDialog() and later create calls
  // return the same object.
  TDlgCommandEdit* dialog = CreateCommandEditDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(CommandEditDialog(), dialog);
  EXPECT_EQ(CreateCommandEditDialog(), dialog);
}
