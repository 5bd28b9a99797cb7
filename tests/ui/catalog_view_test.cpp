// The catalogue view in the running window on a demo folder with pictures: the thumbnails made
// by GenerateThumbnails (the question's three answers, the size limit, a damaged picture deleted
// and marked), `KatalogViewA` with its wait panel and disabled menus until the thumbnails are
// loaded, the cards following the catalogue filter, Enter adding the card's item, typing going
// to the search box and a right click opening the picture viewer.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "catalog/catalog_session.h"
#include "catalog/item_pictures.h"
#include "catalog/price_tables.h"
#include "mirvoctl/demo.h"
#include "order/item_entry.h"
#include "securefile/securefile.h"
#include "support/fake_prompts.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "text/files.h"
#include "ui/catalog_view.h"
#include "ui/group_tree_view.h"
#include "ui/main_window.h"
#include "ui/picture_panel.h"
#include "ui/price_grid.h"
#include "ui/program.h"
#include "ui/search_bar.h"
#include "ui/thumbnails.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::FakePrompts;
using testing::BoxAnswerer;
using testing::ProcessEventsFor;

// Shared by the SecureFiles that write the demo folder and by the session options, so the started
// program can read the containers the demo wrote.
constexpr char kPassphrase[] = "heslo kontejneru katalogu karet";

// Pumps the event loop in 10 ms steps until `done` returns true, and gives up with false after
// about 5000 ms so that a view that never binds fails its assertion instead of hanging the test.
bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 5000) return false;
    ProcessEventsFor(10);
  }
  return true;
}

// Attached to the session in SetUp, it answers every item request with result 1, quantity 2 and
// unit price 10, so adding an item never waits for input.
class OneQuantity : public order::ItemEntryDialog {
 public:
  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest&) override {
    order::ItemEntry entry;
    entry.result = 1;
    entry.quantity = 2;
    entry.unit_price = 10;
    entry.no_discount = "0";
    return entry;
  }
};

// Each test gets a fresh 300-item demo folder in its own temporary directory, a patched
// configuration and a whole started Program on top of it.
class CatalogViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const securefile::SecureFiles files(kPassphrase);
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = root_ / "program";
    demo.items = 300;
    // A fixed seed and item count give the same records and pictures on every run.
    demo.seed = 7;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, files).ok());
    // Thumbnails of at most 48 pixels (the demo's pictures are 96 × 72).
    tables::TINIStringList config;
    const fs::path c_dez = root_ / "program" / "Data" / "c.dez";
    ASSERT_TRUE(config.LoadFromZIPDes(files, c_dez).ok());
    config.WriteStringAt("Klient", 0, "KatalogViewMaxVelikostObr=48");
    // start_on_ is set by CatalogViewAtStartTest before this SetUp runs, so KatalogView=1 is
    // already in c.dez when the program starts.
    if (start_on_) config.WriteStringAt("Klient", 0, "KatalogView=1");
    // The patched configuration is saved before the Program below is built, so the new values are
    // in place at start.
    ASSERT_TRUE(config.SaveToZIPDes(files, c_dez).ok());
    config::SettingsFile settings(root_ / "program" / "mirvo.ini");
    ASSERT_TRUE(settings.WriteString("Odberatel", "NefiltrovatSkupiny", "1").ok());
    app::SessionOptions options;
    options.folder = root_ / "program";
    options.executable = root_ / "program" / "mirvo";
    options.user_settings_file = root_ / "user" / "user.ini";
    options.passphrase = kPassphrase;
    // The probe answers false every time, so the session starts as if no connection were
    // available.
    options.connection_probe = [] { return false; };
    // The right-click test resets this answerer so that its own WhenModalOpens handler gets the
    // picture viewer.
    boxes_ = std::make_unique<BoxAnswerer>();
    program_ = std::make_unique<Program>(options);
    ASSERT_TRUE(program_->Start());
    // Attached only after Start succeeds; TearDown detaches it again before the program is
    // destroyed.
    program_->session().AttachItemDialog(&dialog_);
    ProcessEventsFor(20);
  }
  void TearDown() override {
    // Detaching first leaves the session with no pointer to dialog_ while it is torn down.
    if (program_) program_->session().AttachItemDialog(nullptr);
    program_.reset();
  }

  MainWindow* window() { return program_->window(); }
  app::Session& session() { return program_->session(); }
  fs::path Pictures() { return program_->catalog().PictureFolder(); }
  fs::path Prew() { return ThumbnailFolder(session()); }
  // The file is read as raw bytes, so the CR LF line ends stay intact for the find and ends_with
  // checks.
  std::string PicPrew() {
    std::ifstream in(root_ / "program" / "PicPrew.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  CatalogView* view() { return window()->catalogueView(); }
  // Only the ObjednavkaM menu's action is checked; it stands for the menus being disabled while
  // the view waits.
  bool MenusEnabled() {
    return window()->menuBar()->findChild<QMenu*>(QStringLiteral("ObjednavkaM"))
        ->menuAction()
        ->isEnabled();
  }
  // For tests that need bound cards: triggers KatalogViewA and waits up to about 5 s until bound()
  // is true.
  void SwitchOn() {
    window()->findChild<QAction*>(QStringLiteral("KatalogViewA"))->trigger();
    ASSERT_TRUE(WaitUntil([this] { return view()->bound(); }));
  }

  // Must be set before CatalogViewTest::SetUp runs, because SetUp reads it while patching c.dez.
  bool start_on_ = false;  // the supplier's `KatalogView`
  mirvo::testing::TempDir temp_{"mirvo-cards"};
  // Refers into temp_, which is declared first and so is already constructed when this reference
  // is bound.
  const fs::path& root_ = temp_.path();
  OneQuantity dialog_;
  std::unique_ptr<BoxAnswerer> boxes_;
  // Declared last, so it is destroyed before dialog_ and boxes_.
  std::unique_ptr<Program> program_;
};

TEST_F(CatalogViewTest, ThumbnailsAreMadeSmallAndTheListSaysWhich) {
  const std::vector<std::string> pictures = catalog::JpegFilesOf(Pictures());
  // Three pictures are needed: index 0 is checked as written, index 1 is damaged and index 2
  // carries the timestamp check.
  ASSERT_GE(pictures.size(), 3u);
  // A damaged picture: deleted and marked "0", so that the next download fetches it.
  const std::string damaged = pictures[1];
  // Overwrites the picture with a short byte run that cannot be read as an image.
  std::ofstream(Pictures() / damaged, std::ios::binary | std::ios::trunc) << "\xFF\xD8 zadny obrazek";

  FakePrompts prompts;
  // On the first run every thumbnail is still missing, so even "No" does work, and one info notice
  // is shown.
  prompts.QueueThreeWayAnswer(text::Answer::No);
  ASSERT_TRUE(GenerateThumbnails(session(), prompts, {}));
  EXPECT_EQ(prompts.CallsOf(FakePrompts::Kind::ThreeWayQuestion).size(), 1u);
  ASSERT_EQ(prompts.CallsOf(FakePrompts::Kind::Info).size(), 1u);  // "neukončujte program !"
  EXPECT_FALSE(fs::exists(Pictures() / damaged));
  EXPECT_FALSE(fs::exists(Prew() / damaged));
  // 96 × 72 scaled down to fit 48 keeps the 4:3 ratio: both sides are halved, giving 48 × 36.
  const QSize made = QImageReader(QString::fromStdString((Prew() / pictures[0]).string())).size();
  EXPECT_EQ(made, QSize(48, 36));  // 96 × 72 in a 48-pixel limit
  const std::string list = PicPrew();
  // Each picture gets a name=1 or name=0 line ending in CR LF, and the list ends with the limit
  // that was used.
  EXPECT_NE(list.find(pictures[0] + "=1\r\n"), std::string::npos);
  EXPECT_NE(list.find(damaged + "=0\r\n"), std::string::npos);
  EXPECT_TRUE(list.ends_with("$MaxVelikost=48\r\n")) << list;

  // Again with "Ne": nothing is missing, so no notice and no work.
  const auto before = fs::last_write_time(Prew() / pictures[0]);
  prompts.clear();
  prompts.QueueThreeWayAnswer(text::Answer::No);
  ASSERT_TRUE(GenerateThumbnails(session(), prompts, {}));
  EXPECT_TRUE(prompts.CallsOf(FakePrompts::Kind::Info).empty());
  // "Zrušit" does nothing at all.
  prompts.QueueThreeWayAnswer(text::Answer::Cancel);
  // Removed after "Cancel" is queued; the cancelled run returns false and does not make the file
  // again.
  fs::remove(Prew() / pictures[0]);
  EXPECT_FALSE(GenerateThumbnails(session(), prompts, {}));
  EXPECT_FALSE(fs::exists(Prew() / pictures[0]));
  // "Ano" makes every one again (the lost one too).
  prompts.QueueThreeWayAnswer(text::Answer::Yes);
  ASSERT_TRUE(GenerateThumbnails(session(), prompts, {}));
  EXPECT_TRUE(fs::exists(Prew() / pictures[0]));
  // GE rather than GT, because a rewrite can land on the same file-time tick.
  EXPECT_GE(fs::last_write_time(Prew() / pictures[2]), before);

  // One picture that arrives later.
  const std::string late = pictures[0];
  fs::remove(Prew() / late);
  // Makes one named thumbnail; a name that climbs out of the picture folder with ../ is refused
  // with false.
  EXPECT_TRUE(GenerateThumbnailFor(session(), late));
  EXPECT_TRUE(fs::exists(Prew() / late));
  EXPECT_FALSE(GenerateThumbnailFor(session(), "../mirvo.ini"));
}

TEST_F(CatalogViewTest, AThumbnailThatCannotBeSavedLeavesThePicture) {
  const std::vector<std::string> pictures = catalog::JpegFilesOf(Pictures());
  ASSERT_FALSE(pictures.empty());
  // A folder where the thumbnail should go: it cannot be written.
  fs::create_directories(Prew() / pictures[0] / "x");
  FakePrompts prompts;
  ThumbnailOptions silent;
  // With silent set no question is asked, so prompts needs no queued answer.
  silent.silent = true;
  ASSERT_TRUE(GenerateThumbnails(session(), prompts, silent));
  EXPECT_TRUE(fs::exists(Pictures() / pictures[0]));
  // The picture survives, but the list marks it 0, as it does for damaged pictures.
  EXPECT_NE(PicPrew().find(pictures[0] + "=0\r\n"), std::string::npos);
}

TEST(MakeThumbnailTest, WritesShrinksOrSaysWhy) {
  mirvo::testing::TempDir dir("mirvo-thumb");
  const auto path = [&dir](const char* name) {
    return QString::fromStdString((dir.path() / name).string());
  };
  // A 400 × 200 picture under a limit of 100 gives 100 × 50, which is what t1 and t2 are checked
  // for.
  QImage picture(400, 200, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(path("a.jpg"), "JPG"));
  auto read = text::ReadWholeFile(dir.path() / "a.jpg");
  ASSERT_TRUE(read.ok());
  const std::string bytes = read.value();
  // A scrambled head (a stand-in for PicPwd: the first 300 bytes inverted).
  const HeadDecoder invert = [](std::string& b) {
    if (b.size() < 300) return false;
    for (size_t i = 0; i < 300; ++i) b[i] = static_cast<char>(~b[i]);
    return true;
  };
  std::string scrambled = bytes;
  ASSERT_TRUE(invert(scrambled));
  std::ofstream(dir.path() / "s.jpg", std::ios::binary) << scrambled;
  // d.jpg keeps only 30 bytes, fewer than 300, so the decoder refuses it and it counts as Damaged.
  std::ofstream(dir.path() / "d.jpg", std::ios::binary) << bytes.substr(0, 30);
  struct Case {
    const char* source;
    const char* target;
    bool with_decoder;
    ThumbnailResult result;
  };
  // The scrambled file is written only with the decoder and is Damaged without it; a missing
  // source or a target in a folder that does not exist gives NotWritten.
  const Case cases[] = {
      {"a.jpg", "t1.jpg", false, ThumbnailResult::Written},
      {"s.jpg", "t2.jpg", true, ThumbnailResult::Written},
      {"s.jpg", "t3.jpg", false, ThumbnailResult::Damaged},
      {"d.jpg", "t4.jpg", true, ThumbnailResult::Damaged},
      {"missing.jpg", "t5.jpg", false, ThumbnailResult::NotWritten},
      {"a.jpg", "no-folder/t6.jpg", false, ThumbnailResult::NotWritten},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeThumbnail(path(c.source), path(c.target), 100,
                            c.with_decoder ? invert : HeadDecoder{}),
              c.result)
        << c.source << " -> " << c.target;
  }
  // Only t1 and t2 were written.
  EXPECT_EQ(QImageReader(path("t1.jpg")).size(), QSize(100, 50));
  EXPECT_EQ(QImageReader(path("t2.jpg")).size(), QSize(100, 50));
}

TEST_F(CatalogViewTest, TheViewWaitsForItsThumbnailsWithTheMenusDisabled) {
  FakePrompts prompts;
  ThumbnailOptions silent;
  silent.silent = true;
  // Thumbnails are made first, so the view has files to load.
  ASSERT_TRUE(GenerateThumbnails(session(), prompts, silent));
  ASSERT_TRUE(MenusEnabled());
  // Right after the trigger, before any events run, the view is on but unbound: the wait panel
  // shows and the menus and LevyP are disabled.
  window()->findChild<QAction*>(QStringLiteral("KatalogViewA"))->trigger();
  EXPECT_TRUE(window()->catalogueViewOn());
  EXPECT_TRUE(view()->waitPanel()->isVisibleTo(window()));
  EXPECT_FALSE(MenusEnabled());
  EXPECT_FALSE(window()->findChild<QWidget*>(QStringLiteral("LevyP"))->isEnabled());
  EXPECT_FALSE(view()->bound());
  // Once bound, everything is enabled again, and the picture panel and grid stack are hidden
  // behind the cards.
  ASSERT_TRUE(WaitUntil([this] { return view()->bound(); }));
  EXPECT_TRUE(MenusEnabled());
  EXPECT_TRUE(window()->findChild<QWidget*>(QStringLiteral("LevyP"))->isEnabled());
  EXPECT_FALSE(view()->waitPanel()->isVisibleTo(window()));
  EXPECT_FALSE(window()->findChild<QWidget*>(QStringLiteral("ObrPoznP"))->isVisibleTo(window()));
  EXPECT_FALSE(window()->findChild<QWidget*>(QStringLiteral("GridStack"))->isVisibleTo(window()));
  // The cards' thumbnails are in memory.
  const auto first = view()->model().recordAt(0);
  ASSERT_TRUE(first.has_value());
  int with_thumbnail = 0;
  for (int r = 0; r < view()->model().rowCount(); ++r) {
    // Counts cards whose picture name is found among the view's loaded thumbnails; at least one
    // must be there.
    const QString& name = view()->delegate().pictureNameOf(*view()->model().recordAt(r));
    if (view()->thumbnails().find(name) != nullptr) ++with_thumbnail;
  }
  EXPECT_GT(with_thumbnail, 0);

  // Off again: the grid and the picture panel come back, the cards are unbound.
  window()->findChild<QAction*>(QStringLiteral("KatalogViewA"))->trigger();
  EXPECT_FALSE(view()->bound());
  EXPECT_TRUE(window()->findChild<QWidget*>(QStringLiteral("ObrPoznP"))->isVisibleTo(window()));
  EXPECT_TRUE(window()->findChild<QWidget*>(QStringLiteral("GridStack"))->isVisibleTo(window()));
}

TEST_F(CatalogViewTest, TheCardsFollowTheFilterAndAddLikeThePriceList) {
  SwitchOn();
  PriceGrid* grid = window()->priceGrid();
  // Under the starting filter the cards and the price grid show the same number of rows.
  EXPECT_EQ(view()->model().rowCount(), grid->model()->rowCount());
  // A group of the tree: the same records, in the same order.
  auto* tree = window()->findChild<QTreeView*>(QStringLiteral("SkupinyTree"));
  const int node = program_->catalog().groups().roots.first_group;
  tree->selectionModel()->setCurrentIndex(
      IndexOfGroupNode(*static_cast<QStandardItemModel*>(tree->model()), node),
      QItemSelectionModel::ClearAndSelect);
  // Events are pumped so that the new group selection reaches both the cards and the grid.
  ProcessEventsFor(20);
  ASSERT_GT(view()->model().rowCount(), 1);
  ASSERT_EQ(view()->model().rowCount(), grid->model()->rowCount());
  for (int r = 0; r < view()->model().rowCount(); ++r) {
    ASSERT_EQ(view()->model().recordAt(r), grid->tableModel().recordAt(r));
  }

  // Enter on a card adds its item.
  const tables::MemTable& data = program_->catalog().data();
  int row = 0;
  // Looks for the first row whose kOdmena and kNeobjednat values are both other than 1, and sends
  // Enter to that card.
  while (row < view()->model().rowCount() &&
         (data.NumberAt(*view()->model().recordAt(row), catalog::kOdmena) == 1 ||
          data.NumberAt(*view()->model().recordAt(row), catalog::kNeobjednat) == 1)) {
    ++row;
  }
  ASSERT_LT(row, view()->model().rowCount());
  view()->setCurrentRow(row);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(view()->grid(), &enter);
  const tables::MemTable& obj = session().order().obj();
  // One line, because the order was empty and OneQuantity answered the single request.
  ASSERT_EQ(obj.TotalRowCount(), 1u);
  EXPECT_EQ(obj.TextAt(0, catalog::kEAN), data.TextAt(*view()->model().recordAt(row), catalog::kEAN));

  // Typing goes to the search box.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
  // A printable key sent to the card grid ends up as the search box text.
  QCoreApplication::sendEvent(view()->grid(), &key);
  EXPECT_EQ(window()->searchBar()->edit()->text(), QStringLiteral("k"));
}

TEST_F(CatalogViewTest, ARightClickOnACardOpensThePictureViewer) {
  SwitchOn();
  // Without the answerer, the handler below receives the viewer, records its name and title and
  // rejects it.
  boxes_.reset();  // the viewer is answered here
  QString seen;
  testing::WhenModalOpens([&seen](QDialog* dialog) {
    seen = dialog->objectName() + QStringLiteral(": ") + dialog->windowTitle();
    dialog->reject();
  });
  // Uses the centre of the first card, given both in viewport coordinates and as a global position
  // for the context-menu event.
  const QRect card = view()->grid()->visualRect(view()->model().index(0, 0));
  QContextMenuEvent click(QContextMenuEvent::Mouse, card.center(),
                          view()->grid()->viewport()->mapToGlobal(card.center()));
  QCoreApplication::sendEvent(view()->grid()->viewport(), &click);
  EXPECT_EQ(seen, QStringLiteral("TObrNahledF: Náhled obrázku"));
}

class CatalogViewAtStartTest : public CatalogViewTest {
 protected:
  // The flag must be set before the base SetUp writes c.dez.
  void SetUp() override {
    start_on_ = true;
    CatalogViewTest::SetUp();
  }
};

TEST_F(CatalogViewAtStartTest, TheSuppliersKeyStartsTheProgramInTheCatalogueView) {
  // The view and its action are on straight after start; binding still has to be waited for.
  EXPECT_TRUE(window()->catalogueViewOn());
  EXPECT_TRUE(window()->findChild<QAction*>(QStringLiteral("KatalogViewA"))->isChecked());
  ASSERT_TRUE(WaitUntil([this] { return view()->bound(); }));
  EXPECT_TRUE(MenusEnabled());
  EXPECT_EQ(view()->model().rowCount(), window()->priceGrid()->model()->rowCount());
}

}  // namespace
}  // namespace mirvo::ui
