// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <iterator>
#include <string>

#include "platform/platform.h"
#include "records/RecordWriter.h"
#include "scan/KeywordMatcher.h"
#include "scan/UntScanThread.h"
#include "sources/UntCore.h"
#include "support/Printers.h"
#include "support/TestSupport.h"
#include "text/TextFile.h"

using namespace norvik;

TEST(EscapeField, TableOfCases) {
  struct Case {
    QString in, out;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"News; sport", "News\\comma\\ sport"},
      {";;", "\\comma\\\\comma\\"},
      {"already \\comma\\ here", "already \\comma\\ here"},  // unchanged, cannot be told apart
      {"back\\slash", "back\\slash"},
      {"cr\rlf\n", "cr\rlf\n"},  // the escape itself changes nothing else
  };
  for (const auto& c : cases) EXPECT_EQ(escapeField(c.in), c.out) << c.in.toStdString();
}

TEST(UnescapeField, TurnsEveryEscapeBackIntoASemicolon) {
  struct Case {
    QString stored, text;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"News\\comma\\ sport", "News; sport"},
      {"\\comma\\\\comma\\", ";;"},
      {"q=widget\\comma\\sort=asc", "q=widget;sort=asc"},
      {"\\comma", "\\comma"},  // not the whole escape
      {"comma\\", "comma\\"},
      {"\\COMMA\\", "\\COMMA\\"},  // letter case counts
      {"\\\\comma\\\\", "\\;\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(unescapeField(c.stored), c.text) << c.stored.toStdString();
  // The inverse of the escape for every text that does not hold the escape itself.
  for (const QString text : {"a;b;c", ";", ";;;x", "back\\slash;", "no semicolon"})
    EXPECT_EQ(unescapeField(escapeField(text)), text) << text.toStdString();
}

TEST(RecordLine, FieldsEscapedAndJoined) {
  EXPECT_EQ(recordLine("tv", "News; sport", "a;b", groupChrome),
            "tv;News\\comma\\ sport;a\\comma\\b;0\r\n");
  EXPECT_EQ(recordLine("a;b", "t", "u", groupFirefox), "a\\comma\\b;t;u;1\r\n");
  EXPECT_EQ(recordLine("kw", "", "http://x", groupOpera), "kw;;http://x;2\r\n");
  EXPECT_EQ(recordLine("kw", ieTitle, "Visited: a;b", groupInternetExplorer),
            "kw;--;Visited: a\\comma\\b;3\r\n");
}

TEST(RecordLine, LineBreaksInsideFieldsBecomeSpaces) {
  // One odd title must never split its record across two lines.
  EXPECT_EQ(recordLine("k\nw", "two\r\nlines", "u\r", groupDragon), "k w;two  lines;u ;5\r\n");
  QString text;
  appendRecord(text, "a", "t", "u", groupChrome);
  appendRecord(text, "b", "t", "u", groupRockMelt);
  EXPECT_EQ(text, "a;t;u;0\r\nb;t;u;4\r\n");
}

TEST(BrowserGroups, CodesHeadersAndLabels) {
  const char* headers[] = {"Google chrome",
                           "FireFox",
                           "Opera",
                           "Internet Explorer (bugplorer)",
                           "RockMelt",
                           "Comodo Dragon",
                           "Chromium",
                           "Microsoft Edge",
                           "Brave",
                           "Vivaldi",
                           "GNOME Web",
                           "Falkon",
                           "qutebrowser",
                           "LibreWolf",
                           "Waterfox",
                           "Floorp",
                           "Zen Browser",
                           "Pale Moon",
                           "SeaMonkey",
                           "Google Chrome Beta",
                           "Google Chrome Dev",
                           "Google Chrome Canary",
                           "Microsoft Edge Beta",
                           "Microsoft Edge Dev",
                           "Yandex Browser",
                           "Thorium",
                           "ungoogled-chromium",
                           "Opera GX",
                           "Arc"};
  const char* subtitles[] = {"Result found in google chrome history files",
                             "Result found in firefox history files",
                             "Result found in opera history files",
                             "Result found in Internet Explorer history files",
                             "Result found in RockMelt history files",
                             "Result found in Comodo Dragon history files",
                             "Result found in Chromium history files",
                             "Result found in Microsoft Edge history files",
                             "Result found in Brave history files",
                             "Result found in Vivaldi history files",
                             "Result found in GNOME Web history files",
                             "Result found in Falkon history files",
                             "Result found in qutebrowser history files",
                             "Result found in LibreWolf history files",
                             "Result found in Waterfox history files",
                             "Result found in Floorp history files",
                             "Result found in Zen Browser history files",
                             "Result found in Pale Moon history files",
                             "Result found in SeaMonkey history files",
                             "Result found in Google Chrome Beta history files",
                             "Result found in Google Chrome Dev history files",
                             "Result found in Google Chrome Canary history files",
                             "Result found in Microsoft Edge Beta history files",
                             "Result found in Microsoft Edge Dev history files",
                             "Result found in Yandex Browser history files",
                             "Result found in Thorium history files",
                             "Result found in ungoogled-chromium history files",
                             "Result found in Opera GX history files",
                             "Result found in Arc history files"};
  const char* labels[] = {"Chrome",     "FireFox",   "Opera",       "IExplorer", "RockMelt",
                          "Dragon",     "Chromium",  "Edge",        "Brave",     "Vivaldi",
                          "GNOME Web",  "Falkon",    "qutebrowser", "LibreWolf", "Waterfox",
                          "Floorp",     "Zen",       "Pale Moon",   "SeaMonkey", "Chrome Beta",
                          "Chrome Dev", "Canary",    "Edge Beta",   "Edge Dev",  "Yandex",
                          "Thorium",    "Ungoogled", "Opera GX",    "Arc"};
  // The added groups' pictures follow the classic ones in code order.
  const int images[] = {5,  6,  7,  8,  25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
                        36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49};
  static_assert(std::size(headers) == browserGroupCount);
  static_assert(std::size(subtitles) == browserGroupCount);
  static_assert(std::size(labels) == browserGroupCount);
  static_assert(std::size(images) == browserGroupCount);
  for (int code = 0; code < browserGroupCount; ++code) {
    EXPECT_TRUE(isBrowserGroup(code));
    EXPECT_EQ(browserGroup(code).code, code);
    EXPECT_STREQ(browserGroup(code).header, headers[code]);
    EXPECT_STREQ(browserGroup(code).subtitle, subtitles[code]);
    EXPECT_STREQ(browserGroup(code).chartLabel, labels[code]);
    EXPECT_EQ(browserGroup(code).imageIndex, images[code]);
  }
  EXPECT_FALSE(isBrowserGroup(-1));
  EXPECT_FALSE(isBrowserGroup(browserGroupCount));
  // The chart: the six classic slices always, an added group's only with matches.
  for (int code = 0; code < browserGroupCount; ++code) {
    EXPECT_TRUE(hasChartSlice(code, 1)) << code;
    EXPECT_EQ(hasChartSlice(code, 0), code < classicGroupCount) << code;
  }
  EXPECT_FALSE(hasChartSlice(browserGroupCount, 5));
}

TEST(BrowserGroups, MoreImageNamesForCloseBrowsers) {
#ifdef _WIN32
  // Chromium and the new Opera run as chrome.exe and opera.exe, which the classic names hold.
  // So do Chrome's and Edge's other channels, Opera GX and ungoogled-chromium; Yandex's
  // browser.exe is left alone.
  EXPECT_EQ(moreBrowserImageNames(),
            QStringList({"msedge.exe", "brave.exe", "vivaldi.exe", "falkon.exe", "qutebrowser.exe",
                         "librewolf.exe", "waterfox.exe", "floorp.exe", "zen.exe", "palemoon.exe",
                         "seamonkey.exe", "thorium.exe", "Arc.exe"}));
#else
  EXPECT_EQ(moreBrowserImageNames(),
            QStringList({"opera", "chromium", "msedge", "brave", "vivaldi-bin", "epiphany",
                         "falkon", "qutebrowser", "librewolf", "waterfox", "floorp", "zen",
                         "palemoon", "seamonkey", "yandex_browser", "thorium"}));
#endif
  // The six classic ones first, in their own order.
  EXPECT_EQ(browserImageNames(), QStringList({"chrome.exe", "iexplore.exe", "firefox.exe",
                                              "opera.exe", "rockmelt.exe", "dragon.exe"}) +
                                     moreBrowserImageNames());
}

TEST(IsUrlLine, TableOfCases) {
  struct Case {
    QString line;
    bool url;
  } cases[] = {
      {"http://example.com", true},
      {"HTTP://EXAMPLE.COM", true},
      {"hTtP://x", true},
      {"http://", true},
      {"www.example.com", true},
      {"WwW.", true},
      {"", false},
      {"www", false},
      {"WWW", false},
      {"https://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"hTtPs://x", true},
      {"https:/", false},
      {"httpss://x", false},
      {"ftp://x", false},
      {" http://x", false},
      {"http:/", false},
      {"wwwexample", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isUrlLine(c.line), c.url) << c.line.toStdString();
}

#ifdef _WIN32
TEST(DataPaths, WindowsLocationsFollowTheShellFolders) {
  test::FakeHome home;
  if (!home.moved()) GTEST_SKIP() << "the user's own folders are never moved for a test";
  const QString a = QDir::toNativeSeparators(home.path());
  const QString l = QDir::toNativeSeparators(home.configPath());
  EXPECT_EQ(chromeDataPath(), l + "\\Google\\Chrome\\");
  EXPECT_EQ(rockMeltDataPath(), l + "\\RockMelt\\");
  EXPECT_EQ(dragonDataPath(), l + "\\COMODO\\Dragon\\");
  EXPECT_EQ(firefoxDataPath(), a + "\\Mozilla\\FireFox\\");
  EXPECT_EQ(operaDataPath(), a + "\\Opera\\");
  EXPECT_EQ(firefoxDataPaths(), QStringList({a + "\\Mozilla\\FireFox\\"}));

  // Every source in scan order: the classic six, then the added places in group code order.
  struct Expected {
    int group;
    StoreKind kind;
    QStringList roots;
  } expected[] = {
      {0, StoreKind::chromium, {l + "\\Google\\Chrome\\"}},
      {4, StoreKind::chromium, {l + "\\RockMelt\\"}},
      {5, StoreKind::chromium, {l + "\\COMODO\\Dragon\\"}},
      {1, StoreKind::firefox, {a + "\\Mozilla\\FireFox\\"}},
      {2, StoreKind::operaText, {a + "\\Opera\\"}},
      {3, StoreKind::ieHistory, {}},
      {2, StoreKind::chromium, {a + "\\Opera Software\\Opera Stable\\"}},
      {6, StoreKind::chromium, {l + "\\Chromium\\User Data\\"}},
      {7, StoreKind::chromium, {l + "\\Microsoft\\Edge\\User Data\\"}},
      {8, StoreKind::chromium, {l + "\\BraveSoftware\\Brave-Browser\\User Data\\"}},
      {9, StoreKind::chromium, {l + "\\Vivaldi\\User Data\\"}},
      {11, StoreKind::falkon, {l + "\\falkon\\profiles\\"}},
      {12, StoreKind::qutebrowser, {a + "\\qutebrowser\\data\\"}},
      {13, StoreKind::firefox, {a + "\\librewolf\\"}},
      {14, StoreKind::firefox, {a + "\\Waterfox\\"}},
      {15, StoreKind::firefox, {a + "\\Floorp\\"}},
      {16, StoreKind::firefox, {a + "\\zen\\"}},
      {17, StoreKind::firefox, {a + "\\Moonchild Productions\\Pale Moon\\"}},
      {18, StoreKind::firefox, {a + "\\Mozilla\\SeaMonkey\\"}},
      {19, StoreKind::chromium, {l + "\\Google\\Chrome Beta\\User Data\\"}},
      {20, StoreKind::chromium, {l + "\\Google\\Chrome Dev\\User Data\\"}},
      {21, StoreKind::chromium, {l + "\\Google\\Chrome SxS\\User Data\\"}},
      {22, StoreKind::chromium, {l + "\\Microsoft\\Edge Beta\\User Data\\"}},
      {23, StoreKind::chromium, {l + "\\Microsoft\\Edge Dev\\User Data\\"}},
      {24, StoreKind::chromium, {l + "\\Yandex\\YandexBrowser\\User Data\\"}},
      {25, StoreKind::chromium, {l + "\\Thorium\\User Data\\"}},
      {27, StoreKind::chromium, {a + "\\Opera Software\\Opera GX Stable\\"}},
      {28,
       StoreKind::chromium,
       {l + "\\Packages\\TheBrowserCompany.Arc_ttt52w7qdvx4j\\LocalCache\\Local\\Arc\\User "
            "Data\\"}},
  };
  const QList<ScanSource> sources = scanSources();
  ASSERT_EQ(sources.size(), qsizetype(std::size(expected)));
  for (qsizetype i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sources[i].group, expected[i].group);
    EXPECT_EQ(sources[i].kind, expected[i].kind);
    EXPECT_EQ(sources[i].roots, expected[i].roots);
  }
}
#endif

TEST(DataPaths, LinuxLocationsFollowHomeAndXdg) {
#ifdef _WIN32
  GTEST_SKIP() << "HOME and XDG_CONFIG_HOME name the browsers' folders on Linux alone";
#endif
  test::FakeHome home;
  EXPECT_EQ(chromeDataPath(), home.configPath() + "/google-chrome/");
  EXPECT_EQ(rockMeltDataPath(), home.configPath() + "/rockmelt/");
  EXPECT_EQ(dragonDataPath(), home.configPath() + "/comodo-dragon/");
  EXPECT_EQ(firefoxDataPath(), home.path() + "/.mozilla/firefox/");
  EXPECT_EQ(operaDataPath(), home.path() + "/.opera/");
  EXPECT_EQ(firefoxDataPaths(), QStringList({home.path() + "/.mozilla/firefox/",
                                             home.configPath() + "/mozilla/firefox/"}));

  // Every source in scan order: the classic six, then the added places in group code order.
  const QString h = home.path(), c = home.configPath(), d = home.dataPath();
  struct Expected {
    int group;
    StoreKind kind;
    QStringList roots;
  } expected[] = {
      {0, StoreKind::chromium, {c + "/google-chrome/"}},
      {4, StoreKind::chromium, {c + "/rockmelt/"}},
      {5, StoreKind::chromium, {c + "/comodo-dragon/"}},
      {1, StoreKind::firefox, {h + "/.mozilla/firefox/", c + "/mozilla/firefox/"}},
      {2, StoreKind::operaText, {h + "/.opera/"}},
      {3, StoreKind::ieHistory, {}},
      {0, StoreKind::chromium, {h + "/.var/app/com.google.Chrome/config/google-chrome/"}},
      {1,
       StoreKind::firefox,
       {h + "/snap/firefox/common/.mozilla/firefox/",
        h + "/.var/app/org.mozilla.firefox/.mozilla/firefox/",
        h + "/.var/app/org.mozilla.firefox/config/mozilla/firefox/"}},
      {2,
       StoreKind::chromium,
       {c + "/opera/", h + "/snap/opera/current/.config/opera/",
        h + "/.var/app/com.opera.Opera/config/opera/"}},
      {6,
       StoreKind::chromium,
       {c + "/chromium/", h + "/snap/chromium/common/chromium/",
        h + "/.var/app/org.chromium.Chromium/config/chromium/"}},
      {7,
       StoreKind::chromium,
       {c + "/microsoft-edge/", h + "/.var/app/com.microsoft.Edge/config/microsoft-edge/"}},
      {8,
       StoreKind::chromium,
       {c + "/BraveSoftware/Brave-Browser/",
        h + "/snap/brave/current/.config/BraveSoftware/Brave-Browser/",
        h + "/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/"}},
      {9,
       StoreKind::chromium,
       {c + "/vivaldi/", h + "/snap/vivaldi/current/.config/vivaldi/",
        h + "/.var/app/com.vivaldi.Vivaldi/config/vivaldi/"}},
      {10,
       StoreKind::epiphany,
       {d + "/epiphany/", h + "/.var/app/org.gnome.Epiphany/data/epiphany/"}},
      {11,
       StoreKind::falkon,
       {c + "/falkon/profiles/", h + "/.var/app/org.kde.falkon/config/falkon/profiles/"}},
      {12,
       StoreKind::qutebrowser,
       {d + "/qutebrowser/", h + "/.var/app/org.qutebrowser.qutebrowser/data/qutebrowser/"}},
      {13,
       StoreKind::firefox,
       {h + "/.librewolf/", h + "/.var/app/io.gitlab.librewolf-community/.librewolf/"}},
      {14,
       StoreKind::firefox,
       {h + "/.waterfox/", h + "/.var/app/net.waterfox.waterfox/.waterfox/"}},
      {15, StoreKind::firefox, {h + "/.floorp/", h + "/.var/app/one.ablaze.floorp/.floorp/"}},
      {16, StoreKind::firefox, {h + "/.zen/", h + "/.var/app/app.zen_browser.zen/.zen/"}},
      {17, StoreKind::firefox, {h + "/.moonchild productions/pale moon/"}},
      {18, StoreKind::firefox, {h + "/.mozilla/seamonkey/"}},
      {19, StoreKind::chromium, {c + "/google-chrome-beta/"}},
      {20, StoreKind::chromium, {c + "/google-chrome-unstable/"}},
      {22, StoreKind::chromium, {c + "/microsoft-edge-beta/"}},
      {23, StoreKind::chromium, {c + "/microsoft-edge-dev/"}},
      {24, StoreKind::chromium, {c + "/yandex-browser/"}},
      {25, StoreKind::chromium, {c + "/thorium/"}},
      {26,
       StoreKind::chromium,
       {h + "/.var/app/io.github.ungoogled_software.ungoogled_chromium/config/chromium/"}},
  };
  const QList<ScanSource> sources = scanSources();
  ASSERT_EQ(sources.size(), qsizetype(std::size(expected)));
  for (qsizetype i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sources[i].group, expected[i].group);
    EXPECT_EQ(sources[i].kind, expected[i].kind);
    EXPECT_EQ(sources[i].roots, expected[i].roots);
  }

  // Asked anew on every call: nothing is cached.
  test::ScopedEnv xdg("XDG_CONFIG_HOME", "/elsewhere");
  EXPECT_EQ(chromeDataPath(), "/elsewhere/google-chrome/");
  test::ScopedEnv data("XDG_DATA_HOME", "/data");
  EXPECT_EQ(scanSources()[13].group, groupGnomeWeb);
  EXPECT_EQ(scanSources()[13].roots[0], "/data/epiphany/");
}

TEST(DataPaths, NoSpecialFolderGivesTheBareSubPath) {
#ifdef _WIN32
  GTEST_SKIP() << "a home folder that is no text is a Linux case: Windows names are texts";
#endif
  // A home folder whose name is not valid UTF-8 cannot be given as a text.
  test::ScopedEnv badHome("HOME", "/tmp/\xff\xfe");
  test::ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(specialFolderPath(26), "");
  EXPECT_EQ(chromeDataPath(), "/google-chrome/");
  EXPECT_EQ(firefoxDataPath(), "/.mozilla/firefox/");
  EXPECT_EQ(operaDataPath(), "/.opera/");
  // The search runs on that text as on any other: below a root of its own (never the file
  // system's), a folder that does not exist adds nothing, and one that does gives its files.
  QTemporaryDir root;
  test::writeFile(root.path() + "/elsewhere/History", "x");
  QStringList found;
  SearchFile(root.path() + chromeDataPath(), "*history*", found);
  EXPECT_TRUE(found.isEmpty());
  test::writeFile(root.path() + chromeDataPath() + "Default/History", "x");
  SearchFile(root.path() + chromeDataPath(), "*history*", found);
  EXPECT_EQ(found, QStringList({root.path() + "/google-chrome/Default/History"}));
}

TEST(ContainsText, TableOfCases) {
  struct Case {
    QString pattern, text;
    bool found;
  } cases[] = {
      {"Index", "History Index 2013-05", true},
      {"Index", "history index", true},
      {"Index", "INDEX-journal", true},
      {"Index", "History", false},
      {"", "anything", false},  // an empty keyword matches nothing
      {"", "", false},
      {"a", "", false},  // nothing matches in the empty text
      {"tv", "Watch TV now", true},
      {"TV", "watch tv now", true},
      {QString::fromUtf8("été"), QString::fromUtf8("L'ÉTÉ INDIEN"), true},
      {QString::fromUtf8("ИСТОРИЯ"), QString::fromUtf8("история браузера"), true},
      {QString::fromUtf8("ΣΟΦΙΑ"), QString::fromUtf8("σοφια"), true},
      {QString::fromUtf8("straße"), QString::fromUtf8("STRASSE"),
       false},  // length kept: ß stays one letter
      {QString::fromUtf8("straße"), QString::fromUtf8("Straße"), true},
      {QString::fromUtf8("\U00010428"), QString::fromUtf8("x\U00010400y"),
       true},  // Deseret, outside the BMP
      {"longer pattern", "short", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(containsText(c.pattern, c.text), c.found)
        << c.pattern.toStdString() << " in " << c.text.toStdString();
}

TEST(UpperText, NeverChangesTheLength) {
  const QString samples[] = {QString::fromUtf8("ßﬁŉǰ"), QString::fromUtf8("ǅǈ ΐ"),
                             QString(QChar(0xD800)) + "a", QString::fromUtf8("\U0001F600")};
  for (const auto& s : samples) EXPECT_EQ(upperText(s).size(), s.size());
  EXPECT_EQ(upperText("abc xyz"), "ABC XYZ");
}

// The writer's lines are the record text's lines, as a dump file writes them: the same bytes,
// with duplicate removal the same lines left out. Entries come as SQLite bytes (valid and
// invalid UTF-8, marks, line breaks, ";", NUL) and as texts (with a lone surrogate), and
// keywords with ";", non-ASCII letters and a lone surrogate.
TEST(RecordWriter, WritesTheBytesOfTheRecordTextsLines) {
  const QByteArray pieces[] = {"kw",
                               ";",
                               "\r",
                               "\n",
                               "x",
                               QByteArray("\0", 1),
                               "\xFF",
                               "\xC3",
                               "\xC3\xA9",
                               "\xEF\xBB\xBF",
                               "\xED\xA0\x80",
                               "\xF0\x9F\x98\x80",
                               "\xEF\xBF\xBE",
                               "\xE0\x80\x80",
                               "\xF4\x90\x80\x80",
                               "\\comma\\"};
  // The last keyword begins with U+FEFF: a dump file that begins with it is written as UTF-8
  // with a mark.
  const QStringList keywords = {"kw",
                                ";",
                                QString::fromUtf16(u"\u00E9"),
                                QString(QChar(0xD800)) + "x",
                                "k",
                                QString(QChar(0xFEFF)) + "k"};
  QRandomGenerator rng(11);
  auto bytes = [&] {
    QByteArray b;
    for (int n = int(rng.bounded(6)); n > 0; --n) b += pieces[rng.bounded(int(std::size(pieces)))];
    return b;
  };
  const struct {
    bool removeDuplicates;
    RecordWriter::Form form;
    bool markFirst;  // the first record is one of the last keyword
  } cases[] = {{false, RecordWriter::Form::console, false},
               {true, RecordWriter::Form::console, true},
               {false, RecordWriter::Form::dumpFile, false},
               {true, RecordWriter::Form::dumpFile, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.removeDuplicates ? "duplicates removed" : "all lines") +
                 (c.form == RecordWriter::Form::dumpFile ? ", dump file" : ", console") +
                 (c.markFirst ? ", a mark first" : ""));
    QBuffer out;
    // Read back too: a dump file the code page cannot hold is written again as UTF-8.
    out.open(QIODevice::ReadWrite);
    RecordWriter writer(&out, c.removeDuplicates, c.form);
    writer.begin(keywords);
    QString text;  // the record text of the same records
    if (c.markFirst) {
      writer.entryUtf8("t", 1, "u", 1, 0);
      writer.add(int(keywords.size()) - 1);
      appendRecord(text, keywords.last(), "t", "u", 0);
    }
    for (int i = 0; i < 4000; ++i) {
      const QByteArray title = bytes(), url = bytes();
      const int group = int(rng.bounded(3));  // few groups, so that lines repeat
      QString t = decodeUtf8(title.constData(), title.size());
      QString u = decodeUtf8(url.constData(), url.size());
      std::string formed;  // what the entry form made of it, for as long as the entry lasts
      if (i % 4 == 2 && writer.entryForm()) {
        // Formed ahead, as the threads that match the rows form it.
        writer.entryForm()(formed, title.constData(), title.size(), url.constData(), url.size(),
                           group);
        writer.entryFormed(title.constData(), title.size(), url.constData(), url.size(), group,
                           formed.data(), formed.size());
      } else if (i % 4 == 3) {
        // As texts; now and then the same as an entry from SQLite, now and then with a
        // lone surrogate.
        if (i % 8 == 7) t += QChar(0xDC00);
        writer.entry(t, u, group);
      } else {
        writer.entryUtf8(title.constData(), title.size(), url.constData(), url.size(), group);
      }
      for (int k = 0; k < keywords.size(); ++k) {
        if (rng.bounded(3) != 0) continue;
        writer.add(k);
        appendRecord(text, keywords[k], t, u, group);
      }
    }
    ASSERT_TRUE(writer.finish());
    QList<QStringView> lines = splitLineViews(text);
    if (c.removeDuplicates) removeDuplicateLines(lines);
    QByteArray expected;
    if (c.form == RecordWriter::Form::console) {
      for (const QStringView line : lines)
        expected += platform::toAnsi((line.toString() + "\r\n").toStdU16String());
    } else {
      QString kept;
      for (const QStringView line : lines) {
        kept += line;
        kept += QLatin1String("\r\n");
      }
      expected = encodeText(kept);
      EXPECT_EQ(expected.startsWith("\xEF\xBB\xBF\xEF\xBB\xBF"), c.markFirst);
    }
    EXPECT_EQ(writer.lineCount(), lines.size());
    EXPECT_EQ(out.data().size(), expected.size());
    EXPECT_TRUE(out.data() == expected);
  }
}

TEST(RecordWriter, AFailedWriteIsReported) {
  QBuffer readOnly;
  readOnly.open(QIODevice::ReadOnly);  // every write fails
  RecordWriter writer(&readOnly, false);
  writer.begin({"kw"});
  writer.entry("t", "u", 0);
  writer.add(0);
  EXPECT_FALSE(writer.flush());
  EXPECT_TRUE(writer.failed());
}

// Where the code page is not UTF-8, a dump file is what the window's export writes for the
// same lines, however late the first line comes that needs UTF-8: the lines written before
// it are written again. A file the code page holds stays in the code page.
TEST(RecordWriter, ADumpFileIsTheExportsBytesWhereverTheLineComesThatTheCodePageCannotHold) {
  if (platform::ansiIsUtf8())
    GTEST_SKIP() << "the code page is UTF-8, which holds every text: no line needs a mark";
  const QString ascii = "https://plain.example/a-page-with-a-rather-long-address";
  const QString tokyo = QString::fromUtf16(u"\u6771\u4eac");
  const QString cafe = QString::fromUtf16(u"caf\u00E9 \u20AC");
  const QString mojibake = QString::fromUtf16(u"caf\u00C3\u00A9");  // its bytes are UTF-8
  const struct {
    const char* what;
    QStringList titles;  // one line each
    bool marked;
  } cases[] = {
      {"the first line", QStringList{tokyo} + QStringList(5, cafe), true},
      // Past 64 KiB the first lines are on the device already.
      {"after 2,000 lines", QStringList(2000, ascii) + QStringList{cafe, tokyo, cafe}, true},
      {"the last of 5,000 lines", QStringList(4999, cafe) + QStringList{tokyo}, true},
      {"code-page bytes that read as UTF-8", QStringList(3000, mojibake), true},
      {"a text the code page holds", QStringList(3000, cafe) + QStringList{ascii}, false},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    for (const bool file : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (file ? ", a file" : ", a buffer"));
      QBuffer buffer;
      QFile out(dir.filePath("records.csv"));
      QIODevice* device = &buffer;
      if (file) {
        out.remove();
        ASSERT_TRUE(out.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        device = &out;
      } else {
        ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
      }
      RecordWriter writer(device, false, RecordWriter::Form::dumpFile);
      writer.begin({"kw"});
      QString text;
      for (const QString& title : c.titles) {
        writer.entry(title, "https://u.example/", 0);
        writer.add(0);
        appendRecord(text, "kw", title, "https://u.example/", 0);
      }
      ASSERT_TRUE(writer.finish());
      EXPECT_EQ(writer.lostLines(), 0);
      QByteArray bytes = buffer.data();
      if (file) {
        out.close();
        bytes = test::readFile(out.fileName());
      }
      const QByteArray exported = encodeText(text);
      EXPECT_EQ(exported.startsWith("\xEF\xBB\xBF"), c.marked);
      EXPECT_EQ(bytes.size(), exported.size());
      EXPECT_TRUE(bytes == exported);
      EXPECT_EQ(decodeText(bytes), text);
    }
  }
}

// A device that cannot be read back (a pipe) keeps the code page once lines are on it: the
// lines it cannot keep are counted, never lost in silence. Before that it still gets the
// whole file in UTF-8.
TEST(RecordWriter, ADeviceThatCannotBeWrittenAgainCountsTheLinesItCannotKeep) {
  if (platform::ansiIsUtf8())
    GTEST_SKIP() << "the code page is UTF-8, which holds every text: no line is lost";
  const QString tokyo = QString::fromUtf16(u"\u6771\u4eac");
  for (const int before : {0, 3000}) {
    SCOPED_TRACE(before);
    QBuffer out;
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    RecordWriter writer(&out, false, RecordWriter::Form::dumpFile);
    writer.begin({"kw"});
    const QByteArray plain("kw;https://plain.example/a-page-with-a-long-address;u;0\r\n");
    for (int i = 0; i < before; ++i) {
      writer.entry("https://plain.example/a-page-with-a-long-address", "u", 0);
      writer.add(0);
    }
    writer.entry(tokyo, "u", 0);
    writer.add(0);
    writer.add(0);
    ASSERT_TRUE(writer.finish());
    if (before == 0) {
      // Nothing written yet when the text came: all of it UTF-8 behind a mark.
      EXPECT_EQ(writer.lostLines(), 0);
      EXPECT_EQ(out.data(), QByteArray("\xEF\xBB\xBF"
                                       "kw;\xE6\x9D\xB1\xE4\xBA\xAC;u;0\r\n"
                                       "kw;\xE6\x9D\xB1\xE4\xBA\xAC;u;0\r\n"));
    } else {
      EXPECT_EQ(writer.lostLines(), 2);
      EXPECT_EQ(out.data(), plain.repeated(before) + "kw;??;u;0\r\nkw;??;u;0\r\n");
    }
  }
  // The console's lines are always in the code page: counted too.
  QBuffer console;
  ASSERT_TRUE(console.open(QIODevice::ReadWrite));
  RecordWriter writer(&console, false, RecordWriter::Form::console);
  writer.begin({"kw"});
  writer.entry(tokyo, "u", 0);
  writer.add(0);
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(writer.lostLines(), 1);
  EXPECT_EQ(console.data(), QByteArray("kw;??;u;0\r\n"));
}
