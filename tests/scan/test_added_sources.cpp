// The places added after the six classic sources: Snap and Flatpak folders, the current
// Opera, Chromium, Microsoft Edge, Brave, Vivaldi, GNOME Web, Falkon, qutebrowser and the
// Firefox and Chromium families; on Windows those below the user's
// application-data folders (the fake home's, which stand for %APPDATA% and %LOCALAPPDATA%).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <map>

#ifdef _WIN32
#include <windows.h>
#endif

#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "sources/ScanSources.h"
#include "sources/UntCore.h"
#include "support/Printers.h"
#include "support/TestSupport.h"
#include "text/Text.h"

using namespace norvik;
using namespace norvik::test;

namespace {

// A scan with these Internet Explorer names.
Scan scanWithIE(const QString& keys, const QStringList& ieNames) {
  return scan(keys, [&](FakeTarget&, TestJob& job) { job.ieNames = ieNames; });
}

void link(const QString& target, const QString& linkPath) {
  makeDir(QFileInfo(linkPath).absolutePath());
  ASSERT_TRUE(QFile::link(target, linkPath)) << linkPath.toStdString();
}

class AddedSources : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!home.moved()) GTEST_SKIP() << "the user's own folders are never moved for a test";
  }
  // The home, which is %APPDATA% on Windows, and its configuration folder, which is
  // %LOCALAPPDATA% there.
  QString h() const { return home.path(); }
  QString c() const { return home.configPath(); }

  // One store in each classic place, with one entry each (Windows has one Firefox folder).
  void makeClassicStores() {
    const StorePlaces at = storePlaces(h(), c());
    makeChromiumHistory(at.chrome + "Default/History", {{"http://chrome/kw", "Chrome"}});
    makeChromiumHistory(at.rockMelt + "Default/History", {{"http://rockmelt/kw", ""}});
    makeChromiumHistory(at.dragon + "Default/History", {{"http://dragon/kw", ""}});
    makeFirefoxPlaces(at.firefox + "a.default/places.sqlite", {{"http://ff/kw", ""}});
    if (!at.firefoxXdg.isEmpty())
      makeFirefoxPlaces(at.firefoxXdg + "b.default/places.sqlite", {{"http://ffx/kw", ""}});
    writeFile(at.opera + "global_history.dat", "Old Opera\nhttp://opera12/kw\n1\n");
  }
  // Their records, and the stores a list of sources names, in the order of the scan.
  QString classicRecords() const {
    return QString(
               "kw;Chrome;http://chrome/kw;0\r\n"
               "kw;;http://rockmelt/kw;4\r\n"
               "kw;;http://dragon/kw;5\r\n"
               "kw;;http://ff/kw;1\r\n") +
           (storePlaces(h(), c()).firefoxXdg.isEmpty() ? "" : "kw;;http://ffx/kw;1\r\n") +
           "kw;Old Opera;http://opera12/kw;2\r\n"
           "kw;--;http://ie.example/kw;3\r\n";
  }
  QList<std::pair<int, QString>> classicStores() const {
    const StorePlaces at = storePlaces(h(), c());
    QList<std::pair<int, QString>> stores = {
        {0, at.chrome + "Default/History"},
        {4, at.rockMelt + "Default/History"},
        {5, at.dragon + "Default/History"},
        {1, at.firefox + "a.default/places.sqlite"},
    };
    if (!at.firefoxXdg.isEmpty()) stores.append({1, at.firefoxXdg + "b.default/places.sqlite"});
    stores.append({2, at.opera + "global_history.dat"});
    // The shell's History folder, where the system has one (it is not moved for a test).
    if (const QString ie = specialFolderPath(platform::csidlHistory); !ie.isEmpty())
      stores.append({3, ie});
    return stores;
  }

  // Every added place, in the order the scan reads them, with the group it belongs to. The
  // address of each entry names its place.
  struct Place {
    int group;
    QString path;
    StoreKind kind;
  };
  QList<Place> addedPlaces() const {
#ifdef _WIN32
    return {
        {2, h() + "/Opera Software/Opera Stable/History", StoreKind::chromium},
        {6, c() + "/Chromium/User Data/Default/History", StoreKind::chromium},
        {7, c() + "/Microsoft/Edge/User Data/Profile 1/History", StoreKind::chromium},
        {8, c() + "/BraveSoftware/Brave-Browser/User Data/Default/History", StoreKind::chromium},
        {9, c() + "/Vivaldi/User Data/Default/History", StoreKind::chromium},
        {11, c() + "/falkon/profiles/default/browsedata.db", StoreKind::falkon},
        {12, h() + "/qutebrowser/data/history.sqlite", StoreKind::qutebrowser},
        {13, h() + "/librewolf/Profiles/l.default/places.sqlite", StoreKind::firefox},
        {14, h() + "/Waterfox/Profiles/w.default/places.sqlite", StoreKind::firefox},
        {15, h() + "/Floorp/Profiles/f.default/places.sqlite", StoreKind::firefox},
        {16, h() + "/zen/Profiles/z.default/places.sqlite", StoreKind::firefox},
        {17, h() + "/Moonchild Productions/Pale Moon/Profiles/p.default/places.sqlite",
         StoreKind::firefox},
        {18, h() + "/Mozilla/SeaMonkey/Profiles/s.default/places.sqlite", StoreKind::firefox},
        {19, c() + "/Google/Chrome Beta/User Data/Default/History", StoreKind::chromium},
        {20, c() + "/Google/Chrome Dev/User Data/Default/History", StoreKind::chromium},
        {21, c() + "/Google/Chrome SxS/User Data/Default/History", StoreKind::chromium},
        {22, c() + "/Microsoft/Edge Beta/User Data/Default/History", StoreKind::chromium},
        {23, c() + "/Microsoft/Edge Dev/User Data/Default/History", StoreKind::chromium},
        {24, c() + "/Yandex/YandexBrowser/User Data/Default/History", StoreKind::chromium},
        {25, c() + "/Thorium/User Data/Profile 1/History", StoreKind::chromium},
        {27, h() + "/Opera Software/Opera GX Stable/History", StoreKind::chromium},
        {28,
         c() + "/Packages/TheBrowserCompany.Arc_ttt52w7qdvx4j/LocalCache/Local/Arc/User "
               "Data/Default/History",
         StoreKind::chromium},
    };
#else
    return {
        {0, h() + "/.var/app/com.google.Chrome/config/google-chrome/Default/History",
         StoreKind::chromium},
        {1, h() + "/snap/firefox/common/.mozilla/firefox/s.default/places.sqlite",
         StoreKind::firefox},
        {1, h() + "/.var/app/org.mozilla.firefox/.mozilla/firefox/f.default/places.sqlite",
         StoreKind::firefox},
        {1, h() + "/.var/app/org.mozilla.firefox/config/mozilla/firefox/g/places.sqlite",
         StoreKind::firefox},
        {2, c() + "/opera/History", StoreKind::chromium},
        {2, h() + "/snap/opera/current/.config/opera/History", StoreKind::chromium},
        {2, h() + "/.var/app/com.opera.Opera/config/opera/History", StoreKind::chromium},
        {6, c() + "/chromium/Default/History", StoreKind::chromium},
        {6, h() + "/snap/chromium/common/chromium/Default/History", StoreKind::chromium},
        {6, h() + "/.var/app/org.chromium.Chromium/config/chromium/Default/History",
         StoreKind::chromium},
        {7, c() + "/microsoft-edge/Default/History", StoreKind::chromium},
        {7, h() + "/.var/app/com.microsoft.Edge/config/microsoft-edge/Profile 1/History",
         StoreKind::chromium},
        {8, c() + "/BraveSoftware/Brave-Browser/Default/History", StoreKind::chromium},
        // A Snap's "current" is a link to the folder of its revision.
        {8, h() + "/snap/brave/current/.config/BraveSoftware/Brave-Browser/Default/History",
         StoreKind::chromium},
        {8, h() + "/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/History",
         StoreKind::chromium},
        {9, c() + "/vivaldi/Default/History", StoreKind::chromium},
        {9, h() + "/snap/vivaldi/current/.config/vivaldi/Default/History", StoreKind::chromium},
        {9, h() + "/.var/app/com.vivaldi.Vivaldi/config/vivaldi/Default/History",
         StoreKind::chromium},
        {10, h() + "/.local/share/epiphany/ephy-history.db", StoreKind::epiphany},
        {10, h() + "/.var/app/org.gnome.Epiphany/data/epiphany/ephy-history.db",
         StoreKind::epiphany},
        {11, c() + "/falkon/profiles/default/browsedata.db", StoreKind::falkon},
        {11, h() + "/.var/app/org.kde.falkon/config/falkon/profiles/work/browsedata.db",
         StoreKind::falkon},
        {12, h() + "/.local/share/qutebrowser/history.sqlite", StoreKind::qutebrowser},
        {12, h() + "/.var/app/org.qutebrowser.qutebrowser/data/qutebrowser/history.sqlite",
         StoreKind::qutebrowser},
        {13, h() + "/.librewolf/l.default/places.sqlite", StoreKind::firefox},
        {13, h() + "/.var/app/io.gitlab.librewolf-community/.librewolf/m/places.sqlite",
         StoreKind::firefox},
        {14, h() + "/.waterfox/w.default/places.sqlite", StoreKind::firefox},
        {14, h() + "/.var/app/net.waterfox.waterfox/.waterfox/x/places.sqlite", StoreKind::firefox},
        {15, h() + "/.floorp/f.default/places.sqlite", StoreKind::firefox},
        {15, h() + "/.var/app/one.ablaze.floorp/.floorp/g/places.sqlite", StoreKind::firefox},
        {16, h() + "/.zen/z.default/places.sqlite", StoreKind::firefox},
        {16, h() + "/.var/app/app.zen_browser.zen/.zen/y/places.sqlite", StoreKind::firefox},
        {17, h() + "/.moonchild productions/pale moon/p.default/places.sqlite", StoreKind::firefox},
        {18, h() + "/.mozilla/seamonkey/s.default/places.sqlite", StoreKind::firefox},
        {19, c() + "/google-chrome-beta/Default/History", StoreKind::chromium},
        {20, c() + "/google-chrome-unstable/Default/History", StoreKind::chromium},
        {22, c() + "/microsoft-edge-beta/Default/History", StoreKind::chromium},
        {23, c() + "/microsoft-edge-dev/Profile 2/History", StoreKind::chromium},
        {24, c() + "/yandex-browser/Default/History", StoreKind::chromium},
        {25, c() + "/thorium/Default/History", StoreKind::chromium},
        {26,
         h() + "/.var/app/io.github.ungoogled_software.ungoogled_chromium/config/chromium/"
               "Default/History",
         StoreKind::chromium},
    };
#endif
  }

  static QByteArray placeUrl(int i) {
    return "http://added.example/" + QByteArray::number(i) + "/kw";
  }

  void makeAddedStores() {
    const QList<Place> places = addedPlaces();
#ifndef _WIN32
    makeDir(h() + "/snap/brave/42");
    link(h() + "/snap/brave/42", h() + "/snap/brave/current");
#endif
    for (int i = 0; i < places.size(); ++i) {
      const QList<Entry> entries = {{placeUrl(i), "Title " + QByteArray::number(i)}};
      makeStore(places[i].kind, places[i].path, entries);
    }
  }

  FakeHome home;
};

}  // namespace

TEST_F(AddedSources, EveryPlaceIsReadInItsGroupAfterTheClassicSixWhichStayAsTheyWere) {
  makeClassicStores();
  const QStringList ie = {"http://ie.example/kw"};
  const Scan classic = scanWithIE("kw\r\n", ie);
  EXPECT_EQ(u8(classic.records), u8(classicRecords()));

  makeAddedStores();
  const Scan all = scanWithIE("kw\r\n", ie);
  QString added;
  const QList<Place> places = addedPlaces();
  for (int i = 0; i < places.size(); ++i)
    added += "kw;Title " + QString::number(i) + ";" + QString::fromLatin1(placeUrl(i)) + ";" +
             QString::number(places[i].group) + "\r\n";
  // The classic records come first, byte for byte as without the added stores.
  EXPECT_EQ(u8(all.records), u8(classicRecords() + added));
  // So do their progress calls: every added store follows with its own.
  const QStringList before = storeLog(classic.log), after = storeLog(all.log);
  EXPECT_EQ(after.mid(0, before.size()), before);
  EXPECT_EQ(after.size(), before.size() + 3 * places.size());
  // The chart's counts: the records of each group.
  std::map<int, int> counts;
  const QStringList lines = splitLines(classicRecords() + added);
  for (const QString& line : lines) ++counts[line.section(u';', -1).toInt()];
  QString stats = "stats";
  for (int group = 0; group < browserGroupCount; ++group)
    stats += (group == classicGroupCount ? " + " : " ") + QString::number(counts[group]);
  const QString rows = QString::number(lines.size());
  EXPECT_EQ(all.log.mid(test::displayStart(all.log)),
            QStringList({"max " + rows, "rows " + rows, "reset", stats, "done"}));

  // The console scanner's list names the same stores, in the same order, with their groups.
  QList<std::pair<int, QString>> listed;
  for (const SourceStore& store : listSourceStores())
    listed.append({store.group, QDir::fromNativeSeparators(store.path)});
  QList<std::pair<int, QString>> expected;
  for (const auto& store : classicStores())
    expected.append({store.first, QDir::fromNativeSeparators(store.second)});
  for (const Place& p : places) expected.append({p.group, p.path});
  EXPECT_EQ(listed, expected);
}

TEST_F(AddedSources, OnlyTheStoresTheRulesPickAreRead) {
  // The Chromium rule in the added places too: Archived History and the journal are passed
  // over, a History Index is read; a Firefox place reads places.sqlite alone, and a Chromium
  // place no places.sqlite.
#ifdef _WIN32
  const QString edge = c() + "/Microsoft/Edge/User Data/Default/";
  const QString opera = h() + "/Opera Software/Opera Stable/";
  const QString vivaldi = c() + "/Vivaldi/User Data/";
#else
  const QString edge = c() + "/microsoft-edge/Default/";
  const QString opera = c() + "/opera/";
  const QString vivaldi = c() + "/vivaldi/";
  const QString snap = h() + "/snap/firefox/common/.mozilla/firefox/s/";
  makeFirefoxPlaces(snap + "places.sqlite", {{"http://snap/kw", ""}});
  makeChromiumHistory(snap + "History", {{"http://notfirefox/kw", ""}});
#endif
  makeChromiumHistory(edge + "History", {{"http://edge/kw", ""}});
  makeChromiumHistory(edge + "Archived History", {{"http://archived/kw", ""}});
  writeFile(edge + "History-journal", "junk");
  makeHistoryIndex(edge + "History Index 2013-05", {{"http://index/kw", ""}});
  makeFirefoxPlaces(opera + "places.sqlite", {{"http://notchromium/kw", ""}});
  // A hidden folder below an added place is not entered, as in the classic ones.
  makeChromiumHistory(vivaldi + ".hidden/History", {{"http://hidden/kw", ""}});
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesW(
      reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(vivaldi + ".hidden").utf16()),
      FILE_ATTRIBUTE_HIDDEN));
  const QString records = "kw;;http://edge/kw;7\r\nkw;;http://index/kw;7\r\n";
#else
  const QString records =
      "kw;;http://snap/kw;1\r\nkw;;http://edge/kw;7\r\nkw;;http://index/kw;7\r\n";
#endif
  EXPECT_EQ(u8(scan("kw\r\n").records), u8(records));
}

TEST_F(AddedSources, AFolderReachedByTwoRoutesIsReadOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "the links tried here are those of Linux's Flatpak and Snap folders, which "
                  "Windows has not";
#endif
  // Flatpak folders that are links to the native ones: a Chromium profile between two added
  // roots of one source, a Firefox profile between a classic and an added source.
  makeChromiumHistory(c() + "/chromium/Default/History", {{"http://chromium/kw", ""}});
  link(c() + "/chromium", h() + "/.var/app/org.chromium.Chromium/config/chromium");
  makeFirefoxPlaces(h() + "/.mozilla/firefox/a/places.sqlite", {{"http://ff/kw", ""}});
  link(h() + "/.mozilla/firefox", h() + "/.var/app/org.mozilla.firefox/.mozilla/firefox");
  // The other way round: the native folder is the link, the Flatpak one the folder.
  makeChromiumHistory(h() +
                          "/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/"
                          "Default/History",
                      {{"http://brave/kw", ""}});
  link(h() + "/.var/app/com.brave.Browser/config/BraveSoftware", c() + "/BraveSoftware");
  // One folder that holds the old Opera's text history and the current Opera's History,
  // reached as ~/.opera and as ~/.config/opera: both kinds of store are read.
  writeFile(h() + "/.opera/global_history.dat", "Old\nhttp://opera12/kw\n1\n");
  makeChromiumHistory(h() + "/.opera/History", {{"http://opera/kw", ""}});
  link(h() + "/.opera", c() + "/opera");

  EXPECT_EQ(u8(scan("kw\r\n").records), u8("kw;;http://ff/kw;1\r\n"
                                           "kw;Old;http://opera12/kw;2\r\n"
                                           "kw;;http://opera/kw;2\r\n"
                                           "kw;;http://chromium/kw;6\r\n"
                                           "kw;;http://brave/kw;8\r\n"));
  QStringList listed;
  for (const SourceStore& store : listSourceStores()) listed << store.path;
  EXPECT_EQ(listed, QStringList({h() + "/.mozilla/firefox/a/places.sqlite",
                                 h() + "/.opera/global_history.dat", c() + "/opera/History",
                                 c() + "/chromium/Default/History",
                                 c() + "/BraveSoftware/Brave-Browser/Default/History"}));
}
