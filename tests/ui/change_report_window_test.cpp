// The change report window `TZmenaF` as a revalidation of the order opens it: the removal box by
// `MazatPolozky`, the close box refused while the box is forced, "Zavřít" and Esc removing the
// vanished lines when ticked, "Uložit" writing the report and "Tisk" asking first.
#include "ui/change_report_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

#include <filesystem>
#include <string>
#include <vector>

#include "order/order_fixture.h"
#include "support/temp_files.h"
#include "text/files.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

using order::testing::Item;

// Prepare empties the order, the data table and the price lines, then orders Alfa (2 at 100) and
// Beta (1 at 50) and marks Alfa's price line as removed.
class ChangeReportWindowTest : public order::testing::OrderFixture {
 protected:
  void SetUp() override { Prepare(); }
  void Prepare() {
    obj().EmptyTable();
    tables_.data.EmptyTable();
    price_list_.price_lines.clear();
    a_ = AddItem({.ean = "A", .name = "Alfa", .cena = 100});
    b_ = AddItem({.ean = "B", .name = "Beta", .cena = 50});
    SelectRow(a_);
    dialog_.QueueStore(2, 100);
    // Each add consumes the store answer queued just before it.
    ASSERT_EQ(order().PridatAExecute().added, 1u);
    SelectRow(b_);
    dialog_.QueueStore(1, 50);
    ASSERT_EQ(order().PridatAExecute().added, 1u);
    // Alfa leaves the price list.
    std::string& line = price_list_.price_lines[a_];
    // Replaces the first character of Alfa's price line, so the next revalidation finds Alfa gone
    // from the price list.
    line = "ZRUSENO" + line.substr(1);
    order().SetChangeReport(&window_);
    // The lambda reads revalidation_ on each call, so a case can change it after Prepare.
    order().SetRevalidationSettings([this] { return revalidation_; });
  }

  // Filled from the open dialog, before `act` runs.
  struct Seen {
    bool checked = false, enabled = false, visible = false;
    bool open_after_close_box = false;
    QString caption, instruction, report;
  };

  // Runs a revalidation with the window; `act` closes it once it is open.
  // With `close_box` the window's close box is tried first.
  order::RevalidationResult Run(std::function<void(ChangeReportDialog&)> act, Seen& seen,
                                bool close_box = false) {
    // The hook gets the dialog, and the inner handler runs once it is modal: it records state,
    // optionally tries the close box and, if that closed the dialog, skips `act`.
    window_.setWindowHook([&seen, act, close_box](ChangeReportDialog& dialog) {
      testing::WhenModalOpens([&seen, act, close_box, &dialog](QDialog*) {
        seen.checked = dialog.removalBox()->isChecked();
        seen.enabled = dialog.removalBox()->isEnabled();
        seen.visible = dialog.removalBox()->isVisible();
        seen.caption = dialog.windowTitle();
        seen.instruction = dialog.instruction()->text();
        seen.report = dialog.report()->toPlainText();
        if (close_box) {
          dialog.close();
          seen.open_after_close_box = dialog.isVisible();
          if (!dialog.isVisible()) return;
        }
        act(dialog);
      });
    });
    return order().RevalidateOrder(false, false);
  }

  // Has no parent and reports through the fixture's prompts_ and messages_.
  QtChangeReport window_{nullptr, prompts_, messages_};
  order::RevalidationSettings revalidation_;
  uint32_t a_ = 0, b_ = 0;
};

TEST_F(ChangeReportWindowTest, TheRemovalBoxFollowsMazatPolozkyAndZavritRemovesWhenTicked) {
  struct Case {
    const char* mazat;
    bool tick_by_hand;  // else the close box is tried first
    bool checked, enabled, visible, close_box_closes;
    size_t lines_after;
  };
  // With "0" the box is unticked, enabled and visible and the close box works, so both lines stay
  // unless the box is ticked by hand; "1" to "4" tick it and refuse the close box, so Alfa goes;
  // "2" and "4" disable the box, "3" and "4" hide it.
  const Case cases[] = {
      {"0", false, false, true, true, true, 2},  {"0", true, false, true, true, true, 1},
      {"1", false, true, true, true, false, 1},  {"2", false, true, false, true, false, 1},
      {"3", false, true, true, false, false, 1}, {"4", false, true, false, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mazat) + (c.tick_by_hand ? " ticked by hand" : ""));
    // Each case rebuilds the order, because the previous case may have removed Alfa.
    Prepare();
    revalidation_.mazat_polozky = c.mazat;
    Seen seen;
    const bool tick = c.tick_by_hand;
    const order::RevalidationResult result = Run(
        [tick](ChangeReportDialog& dialog) {
          if (tick) dialog.removalBox()->click();
          dialog.closeButton()->click();
        },
        seen, !tick);
    ASSERT_TRUE(result.report_shown);
    EXPECT_EQ(seen.checked, c.checked);
    EXPECT_EQ(seen.enabled, c.enabled);
    EXPECT_EQ(seen.visible, c.visible);
    if (!c.tick_by_hand) {
      EXPECT_EQ(!seen.open_after_close_box, c.close_box_closes);
    }
    EXPECT_EQ(Lines(), c.lines_after);
    EXPECT_EQ(seen.caption, QStringLiteral("Informace"));
    EXPECT_EQ(
        seen.instruction,
        QStringLiteral("Objednávka se změnila. Zkontrolujte prosím objednávku před odesláním."));
    EXPECT_TRUE(seen.report.contains(QStringLiteral("1: Alfa - množství: 2")))
        << seen.report.toStdString();
  }
}

TEST_F(ChangeReportWindowTest, EscClosesAsZavritDoes) {
  // With "1" the box is ticked, so Esc removes Alfa just as the close button would, leaving only
  // B.
  revalidation_.mazat_polozky = "1";
  revalidation_.tablet = true;
  Seen seen;
  QString close_name;
  (void)Run(
      [&close_name](ChangeReportDialog& dialog) {
        close_name = dialog.closeButton()->objectName();
        testing::PressKey(&dialog, Qt::Key_Escape);
      },
      seen);
  EXPECT_EQ(close_name, QStringLiteral("ButClose"));
  EXPECT_EQ(Lines(), 1u);
  EXPECT_EQ(Text(0, "EAN"), "B");
}

TEST_F(ChangeReportWindowTest, UlozitWritesTheReportAsText) {
  mirvo::testing::TempDir dir("change-report");
  const std::filesystem::path file = dir.path() / "zprava.txt";
  QString proposed;
  Seen seen;
  (void)Run(
      [&](ChangeReportDialog& dialog) {
        // The chooser returns a fixed path and records the proposed name, which comes from the
        // dialog's caption.
        dialog.setFileChooser([&](QWidget*, const QString& name) {
          proposed = name;
          return QString::fromStdString(file.string());
        });
        dialog.saveButton()->click();
        dialog.closeButton()->click();
      },
      seen);
  EXPECT_EQ(proposed, QStringLiteral("Informace.txt"));
  auto bytes = text::ReadWholeFile(file);
  ASSERT_TRUE(bytes.ok());
  // Windows-1250 with CR LF, as the program's text files are.
  EXPECT_NE(bytes->find("1: Alfa - mno\x9Estv\xED: 2\r\n"), std::string::npos) << *bytes;
  // Saving does not touch the order, and with the box unticked closing keeps both lines.
  EXPECT_EQ(Lines(), 2u);
}

TEST_F(ChangeReportWindowTest, TiskAsksFirstAndPrintsOnlyOnAno) {
  std::vector<QString> printed;
  Seen seen;
  auto print_twice = [&](ChangeReportDialog& dialog) {
    EXPECT_FALSE(dialog.printButton()->isEnabled());  // no printer given yet
    dialog.setPrinter([&](const QTextDocument& document, const QString& title) {
      printed.push_back(title + ": " + document.toPlainText().left(10));
    });
    // "No" then "Yes": both clicks ask, giving two questions, but only the second prints.
    prompts_.QueueThreeWayAnswer(text::Answer::No);
    dialog.printButton()->click();
    prompts_.QueueThreeWayAnswer(text::Answer::Yes);
    dialog.printButton()->click();
    dialog.closeButton()->click();
  };
  (void)Run(print_twice, seen);
  ASSERT_EQ(printed.size(), 1u);
  // The print title is the caption, followed by the first 10 characters of the report.
  EXPECT_EQ(printed[0], QStringLiteral("Informace: Tyto polož"));
  const auto questions = prompts_.CallsOf(mirvo::testing::FakePrompts::Kind::ThreeWayQuestion);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].text, "Opravdu chcete vytisknout všehny zobrazené informace ?");
}

}  // namespace
}  // namespace mirvo::ui
