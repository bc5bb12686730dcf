// SPDX-License-Identifier: GPL-3.0-or-later
// The result list's columns of visits ("Last visit", "Visits", "Profile") and the Export of the
// list as a CSV file for spreadsheets and as an HTML report, beside the dump file.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <optional>

#include "AppTest.h"
#include "platform/platform.h"
#include "records/RecordWriter.h"
#include "records/ResultRows.h"
#include "records/RowExport.h"
#include "results/ExportFile.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "support/Printers.h"
#include "support/TestSupport.h"

namespace norvik::test {

namespace {

// 2026-12-20T21:12:27Z; in a zone five and a half hours ahead, 2026-12-21 02:42.
constexpr qint64 aVisitMs = 1797801147000;

// Local time five and a half hours ahead of UTC, all year, for the lifetime of the object.
class IndiaTime {
 public:
  IndiaTime() : tz_("TZ", "IST-5:30") { tzset(); }
  ~IndiaTime() { tzset(); }

 private:
  ScopedEnv tz_;
};

struct Entry {
  const char* keyword;
  const char* title;
  const char* url;
  int group;
  std::optional<EntryDetails> details;
};

// Rows as a scan makes them: each entry with its details, if any, and its one keyword.
ResultRows scannedRows(const QList<Entry>& entries) {
  RowSink sink;
  QStringList keywords;
  for (const Entry& e : entries)
    if (!keywords.contains(QString::fromUtf8(e.keyword))) keywords << QString::fromUtf8(e.keyword);
  sink.begin(keywords);
  for (const Entry& e : entries) {
    if (e.details) sink.entryDetails(*e.details);
    sink.entry(QString::fromUtf8(e.title), QString::fromUtf8(e.url), e.group);
    sink.add(int(keywords.indexOf(QString::fromUtf8(e.keyword))));
  }
  return sink.rows();
}

// The rows at these places, in this order, as the window's Export writes them in the format
// (with a byte-order mark where asked), into memory.
QByteArray exported(const ResultRows& rows, const std::vector<int>& order, OutputFormat format,
                    bool mark = false) {
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  RecordWriter writer(&out, false, RecordWriter::Form::dumpFile);
  writer.setFormat(format, mark);
  EXPECT_TRUE(writeRows(writer, rows.picked(order)));
  return out.data();
}

std::vector<int> allOf(const ResultRows& rows) {
  std::vector<int> all(size_t(rows.size()));
  for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
  return all;
}

// "Last visit|Visits|Profile" of a row as the list shows it.
QString shownDetails(const ResultModel& model, int ordinal) {
  QStringList cells;
  for (int column :
       {ResultModel::lastVisitColumn, ResultModel::visitsColumn, ResultModel::profileColumn})
    cells << model.indexOfRecord(ordinal, column).data().toString();
  return cells.join(u'|');
}

const QList<Entry> someEntries = {
    {"news", "Daily <script>alert('x')</script> & \"quotes\"", "http://a.example/?q=1&r=<2>", 0,
     detailsOf(7, aVisitMs, "Default", "/home/u/.config/google-chrome/Default/History")},
    {"news", "Semi; colon, comma", "javascript:alert(1)", 1,
     detailsOf(std::nullopt, std::nullopt, "x.default",
               "/home/u/.mozilla/firefox/x/places.sqlite")},
    {"news;", "Opera page", "http://o.example/", 2, detailsOf(std::nullopt, 0, "Opera", "/o/h")},
    {"ie", "No details", "http://ie.example/", 3, std::nullopt},
    {"news", "Chrome again", "https://b.example/", 0,
     detailsOf(0, aVisitMs + 60000, "Profile 1",
               "/home/u/.config/google-chrome/Profile 1/History")},
};

// Rows of one group with their details, for the sorts by the visit columns.
const QList<Entry> sortEntries = {
    {"k", "t0", "u0", 0, detailsOf(10, aVisitMs + 3000, "profile 2", "/a")},
    {"k", "t1", "u1", 0, detailsOf(9, aVisitMs + 1000, "Default", "/b")},
    {"k", "t2", "u2", 0, std::nullopt},
    {"k", "t3", "u3", 0, detailsOf(std::nullopt, aVisitMs + 2000, "Profile 1", "/c")},
    {"k", "t4", "u4", 0, detailsOf(9, std::nullopt, "default", "/d")},
};
// The visits and last visit (ms since 1970, none for none) a store keeps for an address.
std::pair<QString, std::optional<qint64>> visitsOfUrl(const QString& store, const QString& url) {
  for (const StoreVisit& v : storeVisits(store, "%"))
    if (v.url == url) return {QString::number(v.visits), v.lastVisit};
  ADD_FAILURE() << u8(url) << " is not in " << u8(store);
  return {};
}

// A file dialog step: that filter chosen, then the name typed and Save pressed.
ModalAnswers::Step pickFileUnder(const QString& filter, const QString& path) {
  return [filter, path](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->selectedNameFilter(), exportFilters().constFirst());  // as it opens
    dialog->selectNameFilter(filter);
    emit dialog->filterSelected(filter);  // as the user's choice in the box sends it
    ModalAnswers::pickFile(path)(w);
  };
}

}  // namespace

// The three columns after "URL": the last visit in local time, the visits, the profile (whose
// tip names the store); a detail the entry has not got, and every detail of a row without
// any, is empty.
TEST(ResultColumns, ShowTheLastVisitInLocalTimeTheVisitsAndTheProfile) {
  const IndiaTime zone;
  ResultModel model;
  model.appendRows(scannedRows(someEntries));
  const QStringList expected = {"2026-12-21 02:42|7|Default", "||x.default",
                                "1970-01-01 05:30||Opera", "||", "2026-12-21 02:43|0|Profile 1"};
  for (int i = 0; i < model.recordCount(); ++i) EXPECT_EQ(shownDetails(model, i), expected[i]) << i;
  EXPECT_EQ(model.indexOfRecord(0, ResultModel::profileColumn).data(Qt::ToolTipRole).toString(),
            QDir::toNativeSeparators("/home/u/.config/google-chrome/Default/History"));
  EXPECT_EQ(model.indexOfRecord(0, ResultModel::visitsColumn).data(Qt::TextAlignmentRole),
            QVariant(Qt::AlignRight | Qt::AlignVCenter));
  // The accessor for what the columns show.
  const EntryDetails d = model.details(4);
  EXPECT_EQ(d.visits, 0);
  EXPECT_EQ(d.lastVisit, aVisitMs + 60000);
  EXPECT_EQ(d.profile, "Profile 1");
  EXPECT_EQ(d.store, "/home/u/.config/google-chrome/Profile 1/History");
  const EntryDetails none = model.details(3);
  EXPECT_FALSE(none.visits || none.lastVisit || !none.profile.isEmpty() || !none.store.isEmpty());
  // The first three columns as before; a group header shows none of the three.
  EXPECT_EQ(model.indexOfRecord(1, ResultModel::titleColumn).data().toString(),
            "Semi\\comma\\ colon, comma");
  EXPECT_EQ(model.index(model.groupIndex(0).row(), ResultModel::lastVisitColumn).data(),
            QVariant());
}

// The visit columns sort as numbers (9 before 10) and the profile as a text, letter case
// folded; a row without the value comes first ascending and last descending.
TEST(ResultColumns, SortByTheirValuesRowsWithoutOneFirst) {
  struct Case {
    int column;
    Qt::SortOrder order;
    const char* urls;
  };
  const Case cases[] = {
      {ResultModel::visitsColumn, Qt::AscendingOrder, "u2 u3 u1 u4 u0"},
      {ResultModel::visitsColumn, Qt::DescendingOrder, "u0 u1 u4 u2 u3"},
      {ResultModel::lastVisitColumn, Qt::AscendingOrder, "u2 u4 u1 u3 u0"},
      {ResultModel::lastVisitColumn, Qt::DescendingOrder, "u0 u3 u1 u2 u4"},
      {ResultModel::profileColumn, Qt::AscendingOrder, "u2 u1 u4 u3 u0"},
  };
  ResultModel model;
  model.appendRows(scannedRows(sortEntries));
  for (const Case& c : cases) {
    model.sort(c.column, c.order);
    QStringList urls;
    for (int r = 0; r < model.groupRowCount(0); ++r)
      urls << model.groupRowIndex(0, r, ResultModel::urlColumn).data().toString();
    EXPECT_EQ(urls.join(' '), QString::fromLatin1(c.urls)) << "column " << c.column;
  }
}

TEST_F(WindowsTest, RowsLoadedFromADumpFileLeaveTheVisitColumnsEmpty) {
  displayText(recordText({{"a", "t", "http://a/", 0}, {"b", "u", "http://b/", 1}}));
  ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  ASSERT_EQ(model.recordCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(shownDetails(model, i), "||") << i;
    EXPECT_EQ(model.indexOfRecord(i, ResultModel::profileColumn).data(Qt::ToolTipRole).toString(),
              "");
    EXPECT_FALSE(model.rows().at(i).hasDetails());
  }
  EXPECT_EQ(model.headerData(ResultModel::lastVisitColumn, Qt::Horizontal).toString(),
            "Last visit");
}

// The CSV form is the console's: its header, the entries' own texts (";" again), quoting
// where needed, the browser's name, the last visit in UTC and empty fields for what a row
// has not got.
TEST(ExportFile, CsvHoldsTheConsolesRowsOfTheRowsInTheOrderGiven) {
  const IndiaTime zone;  // the CSV's times are UTC, whatever the zone
  const ResultRows rows = scannedRows(someEntries);
  const QByteArray expected =
      "keyword,title,url,browser,code,visits,last_visit,profile,store\r\n"
      "news,\"Semi; colon, comma\",javascript:alert(1),Firefox,1,,,x.default,"
      "/home/u/.mozilla/firefox/x/places.sqlite\r\n"
      "news,\"Daily <script>alert('x')</script> & \"\"quotes\"\"\",http://a.example/?q=1&r=<2>,"
      "Google Chrome,0,7,2026-12-20T21:12:27Z,Default,"
      "/home/u/.config/google-chrome/Default/History\r\n"
      "news;,Opera page,http://o.example/,Opera,2,,1970-01-01T00:00:00Z,Opera,/o/h\r\n"
      "ie,No details,http://ie.example/,Internet Explorer,3,,,,\r\n";
  EXPECT_EQ(exported(rows, {1, 0, 2, 3}, OutputFormat::csv), expected);
  EXPECT_EQ(exported(rows, {}, OutputFormat::csv),
            "keyword,title,url,browser,code,visits,last_visit,profile,store\r\n");
  // The window's starts with UTF-8's mark, for spreadsheets on Windows.
  EXPECT_EQ(exported(rows, {1, 0, 2, 3}, OutputFormat::csv, true), "\xEF\xBB\xBF" + expected);
}

// The report: one page with nothing from elsewhere, a table per browser under the list's group
// header, in the list's group order (each with its rows in the order given), every text
// escaped, addresses as text.
TEST(ExportFile, HtmlHasATablePerBrowserAndEscapesEveryText) {
  const IndiaTime zone;
  const ResultRows rows = scannedRows(someEntries);
  const QByteArray page = exported(rows, {1, 4, 3, 0}, OutputFormat::html);
  const QByteArray head =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n<title>Norvik report</title>\n<style>";
  ASSERT_TRUE(page.startsWith(head));
  const qsizetype bodyAt = page.indexOf("</style>\n</head>\n<body>\n");
  ASSERT_GT(bodyAt, 0);
  const QByteArray columns =
      "<table>\n<colgroup><col class=\"type\"><col class=\"title\"><col class=\"url\">"
      "<col class=\"when\"><col class=\"num\"><col "
      "class=\"profile\"></colgroup>\n<thead><tr><th>Type</th><th>Title</th><th>URL</th><th>Last "
      "visit</th>"
      "<th>Visits</th><th>Profile</th></tr></thead>\n<tbody>\n";
  const QByteArray body =
      "</style>\n</head>\n<body>\n<h1>Norvik report</h1>\n<p class=\"sub\">Rows: 4</p>\n"
      "<h2>Google chrome</h2>\n<p class=\"sub\">Rows: 2</p>\n" +
      columns +
      "<tr><td>news</td><td>Chrome again</td><td class=\"url\">https://b.example/</td>"
      "<td class=\"when\">2026-12-21 02:43</td><td class=\"num\">0</td><td>Profile 1</td></tr>\n"
      "<tr><td>news</td><td>Daily &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; "
      "&quot;quotes&quot;</td><td class=\"url\">http://a.example/?q=1&amp;r=&lt;2&gt;</td>"
      "<td class=\"when\">2026-12-21 02:42</td><td class=\"num\">7</td><td>Default</td></tr>\n"
      "</tbody>\n</table>\n"
      "<h2>FireFox</h2>\n<p class=\"sub\">Rows: 1</p>\n" +
      columns +
      "<tr><td>news</td><td>Semi; colon, comma</td><td class=\"url\">javascript:alert(1)</td>"
      "<td class=\"when\"></td><td class=\"num\"></td><td>x.default</td></tr>\n"
      "</tbody>\n</table>\n"
      "<h2>Internet Explorer (bugplorer)</h2>\n<p class=\"sub\">Rows: 1</p>\n" +
      columns +
      "<tr><td>ie</td><td>No details</td><td class=\"url\">http://ie.example/</td>"
      "<td class=\"when\"></td><td class=\"num\"></td><td></td></tr>\n"
      "</tbody>\n</table>\n</body>\n</html>\n";
  EXPECT_EQ(page.mid(bodyAt).toStdString(), body.toStdString());
  // Nothing is fetched or run: no script, link, picture or outside style.
  for (const char* tag : {"<script", "<a ", "href", "src=", "<img", "<link", "@import", "url("})
    EXPECT_EQ(page.indexOf(tag), -1) << tag;
  EXPECT_EQ(htmlEscaped(u"a&b<c>d\"e'f\x01g"), "a&amp;b&lt;c&gt;d&quot;e&#39;f g");
}

TEST(ExportFile, TheFilterOrTheExtensionTypedPicksTheFormat) {
  const QStringList filters = exportFilters();
  ASSERT_EQ(filters, QStringList({"Result list dump (*.csv)", "CSV for spreadsheets (*.csv)",
                                  "HTML report (*.html)"}));
  const struct {
    const char* name;
    int filter;
    ExportFormat format;
  } cases[] = {
      {"/t/out.csv", 0, ExportFormat::dump},  {"/t/out.txt", 0, ExportFormat::dump},
      {"/t/out.csv", 1, ExportFormat::csv},   {"/t/out.txt", 1, ExportFormat::csv},
      {"/t/out.html", 2, ExportFormat::html}, {"/t/out.csv", 2, ExportFormat::csv},
      {"/t/out.HTM", 0, ExportFormat::html},  {"/t/out.html", 1, ExportFormat::html},
      {"/t/out.csv", -1, ExportFormat::dump},
  };
  for (const auto& c : cases)
    EXPECT_EQ(exportFormatOf(c.name, c.filter < 0 ? QString() : filters[c.filter]), c.format)
        << c.name << " " << c.filter;
  EXPECT_EQ(exportSuffix(filters[0]), "csv");
  EXPECT_EQ(exportSuffix(filters[1]), "csv");
  EXPECT_EQ(exportSuffix(filters[2]), "html");
}

// A report's name typed under another filter comes back from Windows' own dialog with that
// filter's extension appended: the name typed is taken, and with it the report.
TEST(ExportFile, AReportsNameTypedLosesTheExtensionTheSystemsDialogAppended) {
  const QStringList filters = exportFilters();
  const struct {
    const char* chosen;
    int filter;
    const char* typed;
  } cases[] = {
      {"C:/t/report.html.csv", 0, "C:/t/report.html"},
      {"C:\\t\\report.htm.csv", 1, "C:\\t\\report.htm"},
      {"C:/t/Report.HTML.CSV", 0, "C:/t/Report.HTML"},
      {"C:/t/report.csv", 0, "C:/t/report.csv"},              // the filter's own
      {"C:/t/report.txt.csv", 0, "C:/t/report.txt.csv"},      // another extension: as it is
      {"C:/t/report.html", 0, "C:/t/report.html"},            // nothing appended
      {"C:/t/report.html.html", 2, "C:/t/report.html.html"},  // the report's own filter
      {"C:/t/.html.csv", 0, "C:/t/.html.csv"},                // no name before the extension
      {"C:/t/report.csv.html", 2, "C:/t/report.csv.html"},
  };
  for (const auto& c : cases) {
    const QString typed = exportNameTyped(c.chosen, filters[c.filter]);
    EXPECT_EQ(typed, c.typed) << c.chosen;
  }
  EXPECT_EQ(exportFormatOf(exportNameTyped("C:/t/report.html.csv", filters[0]), filters[0]),
            ExportFormat::html);
}

// The dialog offers the dump file first and selected, then CSV and HTML; a bare name gets the
// chosen filter's extension, the file is in that form, and the next export starts from the
// dump file again.
TEST_F(WindowsTest, ExportWritesTheFormOfTheFilterChosen) {
  QTemporaryDir dir;
  const IndiaTime zone;
  widget<ResultModel>(*main, "resultModel")->appendRows(scannedRows(someEntries));
  const ResultRows& rows = widget<ResultModel>(*main, "resultModel")->rows();
  const std::vector<int> all = allOf(rows);
  const QStringList filters = exportFilters();
  EXPECT_EQ(main->saveDialog()->nameFilters(), filters);
  const struct {
    int filter;
    const char* typed;
    const char* written;
    QByteArray bytes;
    const char* said;
  } cases[] = {
      {1, "sheet", "sheet.csv", exported(rows, all, OutputFormat::csv, true),
       "CSV file was written to \r\n"},
      {2, "report", "report.html", exported(rows, all, OutputFormat::html),
       "HTML report was written to \r\n"},
      {0, "typed.html", "typed.html", exported(rows, all, OutputFormat::html),
       "HTML report was written to \r\n"},
      {0, "dump", "dump.csv", encodeText(rows.dumpText()),
       "Result list dump was successfully save to \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const QString typed = dir.path() + "/" + c.typed;
    ModalAnswers answers(
        {pickFileUnder(filters[c.filter], typed), ModalAnswers::click(QMessageBox::Ok)});
    exportAndWait();
    EXPECT_EQ(answers.pending(), 0);
    ASSERT_EQ(answers.seen.size(), 2);
    const QString written = dir.path() + "/" + c.written;
    EXPECT_EQ(answers.seen[1].text, c.said + QDir::toNativeSeparators(written));
    EXPECT_EQ(readFile(written), c.bytes);
  }
  // The dump file is the rows' record lines, as ever.
  EXPECT_TRUE(readFile(dir.path() + "/dump.csv").startsWith("news;Daily <script>"));
}

TEST_F(WindowsTest, ACsvOrHtmlExportThatCannotBeWrittenShowsTheErrorBox) {
  QTemporaryDir dir;
  widget<ResultModel>(*main, "resultModel")->appendRows(scannedRows(someEntries));
  for (int filter : {1, 2}) {
    const QString path = dir.path() + "/missing/out" + (filter == 1 ? ".csv" : ".html");
    ModalAnswers answers(
        {pickFileUnder(exportFilters()[filter], path), ModalAnswers::click(QMessageBox::Ok)});
    exportAndWait();
    EXPECT_EQ(answers.pending(), 0);
    ASSERT_EQ(answers.seen.size(), 2);  // the error box, and no success box after it
    EXPECT_EQ(answers.seen[1].icon, QMessageBox::Critical);
    EXPECT_EQ(answers.seen[1].text, "Cannot create file \"" + QDir::toNativeSeparators(path) +
                                        "\". " + fileReason(ENOENT, win32::pathNotFound));
  }
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/missing"));
}

// The export runs on a thread of its own: the window paints meanwhile, takes no other export,
// and Stop ends it leaving the old file as it was and nothing beside it, with no box.
TEST_F(WindowsTest, StopEndsAnExportAndKeepsTheOldFile) {
  auto* Exportdatatofile1 = widget<QAction>(*main, "Exportdatatofile1");
  auto* btnstop = widget<QToolButton>(*main, "btnstop");
  QTemporaryDir dir;
  auto many = someEntries;  // entries of the same kind
  many.clear();
  std::vector<std::string> titles(200000);
  for (int i = 0; i < int(titles.size()); ++i) {
    titles[size_t(i)] = "A page title " + std::to_string(i);
    many.append({"kw", titles[size_t(i)].c_str(), "http://u.example/", i % 3, std::nullopt});
  }
  widget<ResultModel>(*main, "resultModel")->appendRows(scannedRows(many));
  for (int filter : {0, 1, 2}) {
    SCOPED_TRACE(filter);
    const QString path = dir.path() + (filter == 2 ? "/old.html" : "/old.csv");
    writeFile(path, "an;older;file;0\r\n");
    // The dialog asks before a file is replaced: Yes.
    ModalAnswers answers(
        {pickFileUnder(exportFilters()[filter], path), ModalAnswers::click(QMessageBox::Yes)});
    Exportdatatofile1->trigger();
    ASSERT_TRUE(main->exportRunning());
    EXPECT_FALSE(Exportdatatofile1->isEnabled());  // one export at a time
    EXPECT_TRUE(btnstop->isVisible());
    QTest::mouseClick(btnstop, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !main->exportRunning(); }, 60000));
    EXPECT_EQ(answers.seen.size(), 2);  // the dialog and its question only: no box after
    EXPECT_EQ(readFile(path), "an;older;file;0\r\n");
    EXPECT_TRUE(Exportdatatofile1->isEnabled());
    EXPECT_FALSE(btnstop->isVisible());
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({"old.csv", "old.html"}));
}

// A scan of the stores that the real browsers wrote: the list shows each store's own visits
// and last visits, and its CSV export is byte for byte what the console scanner's CSV of the
// same scan is.
TEST_F(WindowsTest, TheListShowsTheRealStoresOwnVisitsAndExportsTheConsolesCsv) {
  const IndiaTime zone;
  const BrowserStores stores =
      placeBrowserStores(home->path(), home->configPath(), NORVIK_BROWSER_FIXTURES);
  const auto scan = [&](RecordSink* sink) {
    QPointer<TScanThread> job = new TScanThread(main.get());
    job->setStrKey("Norvik fixture\r\n");
    if (sink) job->setRecordSink(sink);
    main->scanThread = job;
    main->startJob(job);
    ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 60000)) << "the scan did not end";
  };
  ASSERT_TRUE(widget<QCheckBox>(*main, "checkdoublons")
                  ->isChecked());  // as the window starts: rows deduplicated
  scan(nullptr);
  ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  ASSERT_EQ(model.recordCount(), 6);
  for (int i = 0; i < model.recordCount(); ++i) {
    const ResultRow row = model.record(i);
    const QString store = row.group == 1 ? stores.firefox : stores.chromium;
    const auto [visits, last] = visitsOfUrl(store, row.url);
    ASSERT_TRUE(last) << i;
    EXPECT_EQ(model.indexOfRecord(i, ResultModel::visitsColumn).data().toString(), visits) << i;
    EXPECT_EQ(model.indexOfRecord(i, ResultModel::lastVisitColumn).data().toString(),
              QDateTime::fromMSecsSinceEpoch(*last, Qt::UTC)
                  .addSecs(5 * 3600 + 1800)
                  .toString("yyyy-MM-dd HH:mm"))
        << i;
    EXPECT_EQ(model.details(i).store, QDir::toNativeSeparators(store)) << i;
  }

  // Each form as the console writes it for the same scan: --output's writer.
  QTemporaryDir dir;
  const struct {
    int filter;
    OutputFormat format;
    const char* name;
    QByteArray mark;
  } forms[] = {
      {0, OutputFormat::dump, "dump.csv", {}},
      {1, OutputFormat::csv, "sheet.csv", "\xEF\xBB\xBF"},
      {2, OutputFormat::html, "report.html", {}},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.name);
    ModalAnswers answers({pickFileUnder(exportFilters()[f.filter], dir.path() + "/" + f.name),
                          ModalAnswers::click(QMessageBox::Ok)});
    exportAndWait();
    EXPECT_EQ(answers.pending(), 0);

    QBuffer console;
    console.open(QIODevice::ReadWrite);
    {
      RecordWriter writer(&console, false, RecordWriter::Form::dumpFile);
      writer.setFormat(f.format);
      scan(&writer);
      EXPECT_TRUE(writer.finish());
    }
    EXPECT_EQ(readFile(dir.path() + "/" + f.name), f.mark + console.data());
    EXPECT_TRUE(console.data().contains(f.format == OutputFormat::dump
                                            ? "Norvik fixture\\comma\\ a title with a semicolon"
                                            : "Norvik fixture; a title with a semicolon"));
  }
}

// The stores that GNOME Web, Falkon and qutebrowser wrote: the list shows each page under its
// browser's group, with the visits and last visit the store holds.
TEST_F(WindowsTest, TheListShowsTheMoreRealStoresOwnVisitsUnderTheirGroups) {
  const IndiaTime zone;
  const MoreBrowserStores stores =
      placeMoreBrowserStores(home->path(), home->configPath(), NORVIK_BROWSER_FIXTURES);
  const auto scan = [&](RecordSink* sink) {
    QPointer<TScanThread> job = new TScanThread(main.get());
    job->setStrKey("Norvik fixture\r\n");
    if (sink) job->setRecordSink(sink);
    main->scanThread = job;
    main->startJob(job);
    ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 60000)) << "the scan did not end";
  };
  scan(nullptr);
  const ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  const std::map<int, QString> storeOf = {{groupGnomeWeb, stores.gnomeWeb},
                                          {groupFalkon, stores.falkon},
                                          {groupQutebrowser, stores.qutebrowser}};
  std::map<int, int> rowsOf;
  for (int i = 0; i < model.recordCount(); ++i) {
    const ResultRow row = model.record(i);
    ASSERT_TRUE(storeOf.count(row.group)) << row.group;
    ++rowsOf[row.group];
    const QString& store = storeOf.at(row.group);
    const auto [visits, last] = visitsOfUrl(store, row.url);
    ASSERT_TRUE(last) << i;
    EXPECT_EQ(model.indexOfRecord(i, ResultModel::visitsColumn).data().toString(), visits) << i;
    EXPECT_EQ(model.indexOfRecord(i, ResultModel::lastVisitColumn).data().toString(),
              QDateTime::fromMSecsSinceEpoch(*last, Qt::UTC)
                  .addSecs(5 * 3600 + 1800)
                  .toString("yyyy-MM-dd HH:mm"))
        << i;
    EXPECT_EQ(model.details(i).store, QDir::toNativeSeparators(store)) << i;
  }
  for (const auto& [group, store] : storeOf) {
    if (store.isEmpty()) continue;  // GNOME Web on Windows
    SCOPED_TRACE(group);
    EXPECT_EQ(rowsOf[group], 3);
    EXPECT_TRUE(widget<ResultView>(*main, "lstresult")->isGroupShown(group));
    EXPECT_EQ(model.groupIndex(group).data().toString(),
              QString::fromLatin1(browserGroup(group).header));
  }

  // The window's CSV export is the console's CSV of the same scan, byte for byte.
  QTemporaryDir dir;
  ModalAnswers answers({pickFileUnder(exportFilters()[1], dir.path() + "/window"),
                        ModalAnswers::click(QMessageBox::Ok)});
  exportAndWait();
  EXPECT_EQ(answers.pending(), 0);
  QBuffer console;
  console.open(QIODevice::WriteOnly);
  {
    RecordWriter writer(&console, false);
    writer.setFormat(OutputFormat::csv);
    scan(&writer);
    EXPECT_TRUE(writer.flush());
  }
  // The window's file for spreadsheets begins with a byte-order mark, the console's does not.
  EXPECT_EQ(readFile(dir.path() + "/window.csv"), "\xEF\xBB\xBF" + console.data());
  EXPECT_TRUE(console.data().contains(",qutebrowser,12,2,"));
}

}  // namespace norvik::test
