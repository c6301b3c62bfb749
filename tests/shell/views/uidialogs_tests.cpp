// The toolkit side of the dialog interface: filters, icons, buttons, answers.
#include <QMessageBox>
#include <QPushButton>

#include "guitest.h"
#include "uidialogs.h"

namespace nuv::testing {
namespace {

// The first case has a label without its pattern, "All Files", which gains " (*.*)". Labels that
// already end in their pattern are kept as they are, so nothing is doubled, and ";;" then joins
// the pairs.
TEST(UiDialogsTest, FiltersBecomeTheToolkitsForm) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Parameter FIles (*.par)|*.par|All Files|*.*", "Parameter FIles (*.par);;All Files (*.*)"},
      {"Output Files (*.out)|*.out|All Files (*.*)|*.*", "Output Files (*.out);;All Files (*.*)"},
  };
  for (const auto& c : cases) EXPECT_EQ(UiDialogs::QtFilter(c.in), c.out);
}

// Each row's click has to be a button its set offers, since QMessageBox::button() returns null for
// one that is absent.
TEST(UiDialogsTest, MessageBoxesShowTheTextIconAndButtonsAndReturnTheAnswer) {
  struct {
    MsgType type;
    MsgButtons buttons;
    QMessageBox::StandardButton click;
    QMessageBox::Icon icon;
    Answer answer;
  } cases[] = {
      {MsgType::Confirmation, MsgButtons::YesNo, QMessageBox::No, QMessageBox::Question, Answer::No},
      {MsgType::Confirmation, MsgButtons::YesNoCancel, QMessageBox::Cancel, QMessageBox::Question,
       Answer::Cancel},
      {MsgType::Warning, MsgButtons::OkCancel, QMessageBox::Ok, QMessageBox::Warning, Answer::Ok},
      {MsgType::Error, MsgButtons::Ok, QMessageBox::Ok, QMessageBox::Critical, Answer::Ok},
  };
  UiDialogs d;
  for (const auto& c : cases) {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Registered before Message is called, because Message returns only after the box has been
    // answered. Text and icon are copied out here, while the box is known to exist, and compared
    // afterwards.
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      // A failed ASSERT leaves only this lambda, not the test.
      ASSERT_NE(box, nullptr);
      text = box->text();
      icon = box->icon();
      box->button(c.click)->click();
    });
    EXPECT_EQ(d.Message("Do it?", c.type, c.buttons), c.answer);
    EXPECT_EQ(text, "Do it?");
    EXPECT_EQ(icon, c.icon);
  }
}

}  // namespace
}  // namespace nuv::testing
