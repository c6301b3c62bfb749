// The parameter editors' page control in both looks: sheets in page order
// with their tabs, the active page, hidden tabs, page cycling and the
// parameter page's layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <set>

#include "pagecontrol.h"
#include "stypes.h"

namespace nuv::testing {
namespace {

// Builds page controls in both looks, fills them through setPageControl and checks that page
// order, tab order and active page stay in step. The fixture starts its tests with three captioned
// sheets in the plain look; the other tests build their own control. The sheets vector keeps
// creation order while Pages and the tab bar follow page order, so the two part ways once a sheet
// is moved, hidden or deleted. Its pointers don't follow a deletion, so a deleted sheet's entry
// must not be used again.
struct PlainPages : ::testing::Test {
  PlainPages() {
    for (const char* c : {"First", "Second", "Third"}) {
      auto* sh = new TTabSheet;
      sh->setPageControl(&pc);
      sh->setCaption(c);
      sheets.push_back(sh);
    }
  }
  // Reads the bar itself, so a hidden tab is missing and a position in the result is a tab index,
  // not a page index.
  std::vector<QString> TabTexts() const {
    std::vector<QString> t;
    for (int i = 0; i < pc.tabBar()->count(); ++i) t.push_back(pc.tabBar()->tabText(i));
    return t;
  }
  TPageControl pc{TabLook::Plain};
  std::vector<TTabSheet*> sheets;
};

TEST(PlainPagesMultiLine, TabsWrapIntoRowsThatAllFitAndClickToTheirPage) {
  TPageControl pc{TabLook::Plain};
  std::vector<TTabSheet*> sheets;
  for (int i = 0; i < 12; ++i) {
    auto* sh = new TTabSheet;
    sh->setPageControl(&pc);
    sh->setCaption(QString("Species %1 growth").arg(i + 1));
    sheets.push_back(sh);
  }
  pc.setMultiLine(true);
  pc.resize(420, 300);
  pc.show();
  // Lets the pending layout run; the button positions read below are not settled before it.
  QApplication::processEvents();
  // The buttons replace the bar on screen, but the bar still keeps the current index, as the last
  // check shows.
  EXPECT_FALSE(pc.tabBar()->isVisible());
  ASSERT_EQ(pc.RowTabs().size(), 12u);
  // Buttons in one row share a y and the set drops repeats, so its size is the number of rows.
  std::set<int> rows;
  for (QToolButton* b : pc.RowTabs()) {
    EXPECT_TRUE(b->isVisible());
    EXPECT_LE(b->geometry().right(), pc.width());
    rows.insert(b->y());
  }
  EXPECT_GT(rows.size(), 1u);
  EXPECT_TRUE(pc.RowTabs()[0]->isChecked());
  pc.RowTabs()[7]->click();
  EXPECT_EQ(pc.ActivePage(), sheets[7]);
  EXPECT_TRUE(pc.RowTabs()[7]->isChecked());
  EXPECT_FALSE(pc.RowTabs()[0]->isChecked());
  EXPECT_EQ(pc.tabBar()->currentIndex(), 7);
}

TEST_F(PlainPages, OneTabPerSheetInPageOrderFirstActive) {
  EXPECT_EQ(pc.PageCount(), 3);
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"First", "Second", "Third"}));
  EXPECT_EQ(pc.ActivePage(), sheets[0]);
  EXPECT_EQ(sheets[2]->PageIndex(), 2);

  // Moving the sheet changes the order but not the active page: First stays active, and its tab
  // goes from index 0 to 1.
  sheets[2]->setPageIndex(0);
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"Third", "First", "Second"}));
  EXPECT_EQ(pc.Pages(0), sheets[2]);
  EXPECT_EQ(pc.ActivePage(), sheets[0]);
  EXPECT_EQ(pc.tabBar()->currentIndex(), 1);
  // With three sheets the valid indices are 0 to 2, so 3 is the first one refused.
  EXPECT_THROW(sheets[0]->setPageIndex(3), Exception);
}

TEST_F(PlainPages, ClickingTabAndCyclingChangeActivePage) {
  pc.tabBar()->setCurrentIndex(2);
  EXPECT_EQ(pc.ActivePage(), sheets[2]);
  // Page 2 is the last, so a step forward wraps to page 0 and the step back wraps to page 2 again.
  pc.SelectNextPage(true);
  EXPECT_EQ(pc.ActivePage(), sheets[0]);
  pc.SelectNextPage(false);
  EXPECT_EQ(pc.ActivePage(), sheets[2]);
  EXPECT_EQ(pc.tabBar()->currentIndex(), 2);
  // A sheet of another control is refused.
  TTabSheet stranger;
  pc.setActivePage(&stranger);
  EXPECT_EQ(pc.ActivePage(), sheets[2]);
}

TEST_F(PlainPages, CtrlTabCyclesFromInsideThePage) {
  pc.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pc));
  sheets[0]->grid->setFocus();
  // The key goes to the grid inside the sheet, so the control has to catch it from a descendant.
  QTest::keyClick(sheets[0]->grid, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pc.ActivePage(), sheets[1]);
  // Qt reports Shift+Tab as Key_Backtab, so the backward step needs that key as well as the
  // modifiers.
  QTest::keyClick(sheets[1]->grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(pc.ActivePage(), sheets[0]);
}

TEST_F(PlainPages, AHiddenTabLeavesTheBarWhoseTabsStillPickTheirSheets) {
  sheets[1]->setTabVisible(false);
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"First", "Third"}));
  EXPECT_EQ(sheets[1]->PageIndex(), 1);
  // Tab 1 is now page 2; taking the tab index for a page index would pick the hidden sheet.
  pc.tabBar()->setCurrentIndex(1);
  EXPECT_EQ(pc.ActivePage(), sheets[2]);
  pc.SelectNextPage(true);
  EXPECT_EQ(pc.ActivePage(), sheets[0]);
  EXPECT_EQ(pc.tabBar()->currentIndex(), 0);
}

TEST_F(PlainPages, RemovingActiveSheetActivatesNeighbour) {
  pc.setActivePage(sheets[1]);
  // Deleting the sheet must also take it out of the control; the page after it moves to index 1
  // and becomes active.
  delete sheets[1];
  EXPECT_EQ(pc.PageCount(), 2);
  EXPECT_EQ(pc.ActivePage(), sheets[2]);
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"First", "Third"}));
}

TEST_F(PlainPages, SheetCarriesParameterPageLayout) {
  const TTabSheet* sh = sheets[0];
  QTableWidget* g = sh->grid;
  ASSERT_EQ(g->columnCount(), 4);
  const char* heads[] = {"Parameter", "Parameter Name", "Parameter Value", "Parameter Units"};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(g->horizontalHeaderItem(c)->text(), heads[c]);
  EXPECT_EQ(g->columnWidth(0), 80);
  EXPECT_EQ(g->columnWidth(1), 150);
  EXPECT_EQ(g->columnWidth(3), 150);
  EXPECT_EQ(sh->label1->x(), 80);
  EXPECT_EQ(sh->label2->x(), 182);
  EXPECT_EQ(sh->label3->x(), 310);
  EXPECT_EQ(sh->label1->y(), 14);
}

// ---------------------------------------------------------------------------
// Coloured-tab page control.

TEST(PageControlTest, HiddenTabsShiftIndicesAndCtrlTabWraps) {
  TPageControl pc(TabLook::Coloured);
  TTabSheet* s[3];
  for (int i = 0; i < 3; ++i) {
    s[i] = new TTabSheet;
    s[i]->setPageControl(&pc);
    s[i]->setCaption(QString("Tab %1").arg(i));
  }
  EXPECT_EQ(pc.ActivePage(), s[0]);
  s[1]->setTabVisible(false);
  EXPECT_EQ(s[1]->PageIndex(), 1);
  // TabIndex counts shown tabs only: the hidden sheet has -1 and page 2 moves to tab 1, while
  // PageIndex is unaffected.
  EXPECT_EQ(s[1]->TabIndex(), -1);
  EXPECT_EQ(s[2]->TabIndex(), 1);
  pc.setActivePage(s[2]);
  pc.SelectNextPage(true);
  EXPECT_EQ(pc.ActivePage(), s[0]);
  pc.SelectNextPage(false);
  EXPECT_EQ(pc.ActivePage(), s[2]);
  // The keyboard does the same while the control has the focus.
  pc.show();
  QApplication::setActiveWindow(&pc);
  s[2]->grid->setFocus();
  QTest::keyClick(s[2]->grid, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pc.ActivePage(), s[0]);
  try {
    s[0]->setPageIndex(3);
    // Reached only if nothing was thrown. The try block is there because the message is checked
    // too, and its upper bound of 2 counts the hidden page.
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "3 is an invalid PageIndex value.  PageIndex must be between 0 and 2");
  }
}

}  // namespace
}  // namespace nuv::testing
