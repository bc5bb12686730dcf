// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#ifndef _WIN32
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>

#include "platform/platform.h"
#include "support/Printers.h"
#include "support/TestSupport.h"
#include "text/TextFile.h"

using namespace norvik;
using test::B;
using test::readFile;
using test::systemReason;
using test::writeFile;

namespace {

struct DecodeCase {
  const char* what;
  QByteArray input;
  QStringList lines;
};

std::ostream& operator<<(std::ostream& os, const DecodeCase& c) {
  return os << c.what;
}

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

const DecodeCase decodeCases[] = {
    {"empty file", B(""), {}},
    {"one line break", B("\r\n"), {""}},
    {"last line without break", B("a"), {"a"}},
    {"CR LF", B("a\r\nb\r\n"), {"a", "b"}},
    {"CR LF, last line without break", B("a\r\nb"), {"a", "b"}},
    {"lone LF", B("a\nb\n"), {"a", "b"}},
    {"lone CR", B("a\rb\r"), {"a", "b"}},
    {"LF CR is two breaks", B("a\n\rb"), {"a", "", "b"}},
    {"mixed breaks", B("a\r\n\r\nb\nc\rd"), {"a", "", "b", "c", "d"}},
    {"final break adds no line, a blank line does", B("a\r\n\r\n"), {"a", ""}},
    {"blanks and duplicates kept", B(" a \r\n\tb\r\nx\r\nx\r\n"), {" a ", "\tb", "x", "x"}},
    {"UTF-8 mark dropped",
     B("\xEF\xBB\xBF"
       "caf\xC3\xA9\r\n"),
     {u"caf\u00E9"_qs}},
    {"UTF-8 mark only", B("\xEF\xBB\xBF"), {}},
    {"UTF-16 LE mark",
     B("\xFF\xFE"
       "a\0\r\0\n\0\xE9\0=\xD8\0\xDE"),
     {"a", u"\u00E9\U0001F600"_qs}},
    {"UTF-16 BE mark", B("\xFE\xFF\0a\0\r\0b\0\n"), {"a", "b"}},
    {"UTF-16 odd last byte dropped",
     B("\xFF\xFE"
       "a\0b"),
     {"a"}},
    {"UTF-16 mark only", B("\xFE\xFF"), {}},
    {"UTF-32 LE mark reads as UTF-16 LE, ends at its NUL", B("\xFF\xFE\0\0a\0\0\0"), {}},
    {"no mark, UTF-8", B("caf\xC3\xA9\r\n\xE2\x82\xAC"), {u"caf\u00E9"_qs, u"\u20AC"_qs}},
    {"no mark, Windows-1252", B("caf\xE9\r\n\x80\x93"), {u"caf\u00E9"_qs, u"\u20AC\u201C"_qs}},
    {"no mark, not UTF-8 as a whole: all Windows-1252",
     B("\xC3\xA9\r\n\xE9"),
     {u"\u00C3\u00A9"_qs, u"\u00E9"_qs}},
    {"NUL ends the text", B("a\r\nb\0c\r\nd"), {"a", "b"}},
    {"NUL first", B("\0abc\r\n"), {}},
    {"NUL after a line break", B("a\r\n\0b\r\n"), {"a"}},
    {"NUL with a UTF-8 mark",
     B("\xEF\xBB\xBF"
       "a\0b"),
     {"a"}},
    {"NUL unit with a UTF-16 mark",
     B("\xFF\xFE"
       "a\0\0\0b\0"),
     {"a"}},
    // A NUL in every other byte: UTF-16 without its mark, in either byte order.
    {"UTF-16 LE without a mark", B("a\0b\0\r\0\n\0\xE9\0"), {"ab", u"\u00E9"_qs}},
    {"UTF-16 BE without a mark", B("\0a\0b\0\r\0\n\0c"), {"ab", "c"}},
    {"UTF-16 LE without a mark, one letter", B("n\0"), {"n"}},
    {"UTF-16 LE without a mark, a few units of another script",
     B("a\0b\0c\0\x3F\x04\r\0\n\0"),
     {u"abc\u043F"_qs}},
    {"UTF-16 LE without a mark, ends at a NUL unit", B("a\0b\0\0\0c\0"), {"ab"}},
    {"NUL bytes in no UTF-16 order: code page up to the first", B("ab\0c\0\0d"), {"ab"}},
    // Where a character spans two of the pieces a file is read in.
    {"UTF-8 of one to four bytes",
     B("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"),
     {u"a\u00E9\u20AC\U0001F600z"_qs}},
    {"UTF-8 mark, sequences cut short and stray bytes",
     B("\xEF\xBB\xBF"
       "a\xE2\x82"
       "b\x80\x80"
       "c\xF0\x9F\x98"),
     {u"a\uFFFD\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD\uFFFD"_qs}},
    {"no mark, the last character cut short: all Windows-1252",
     B("\xE2\x82\xAC\r\n\xC3"),
     {u"\u00E2\u201A\u00AC"_qs, u"\u00C3"_qs}},
    {"no mark, valid UTF-8 until a NUL", B("\xC3\xA9\0\xE9"), {u"\u00E9"_qs}},
    {"no mark, not UTF-8 only after many lines",
     B("one\r\ntwo\r\nthree\r\nfour\r\n\xE9"),
     {"one", "two", "three", "four", u"\u00E9"_qs}},
    {"UTF-16 LE, a surrogate pair and a CR LF across pieces",
     B("\xFF\xFE"
       "a\0=\xD8\0\xDE\r\0\n\0b\0"),
     {u"a\U0001F600"_qs, "b"}},
};

INSTANTIATE_TEST_SUITE_P(Bytes, DecodeTable, ::testing::ValuesIn(decodeCases));

TEST_P(DecodeTable, GivesTheLines) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(splitLines(decodeText(c.input)), c.lines);

  // Read in pieces of every small size: no piece boundary changes the text.
  for (const qsizetype pieceSize : {1, 2, 3, 4, 5, 7, 11}) {
    SCOPED_TRACE(pieceSize);
    QBuffer buffer;
    buffer.setData(c.input);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const Result<QString> text = decodeTextFrom(buffer, pieceSize);
    ASSERT_TRUE(text);
    EXPECT_EQ(splitLines(*text), c.lines);
  }

  // The same through a file.
  QTemporaryDir dir;
  const QString path = dir.path() + "/f.nvk";
  writeFile(path, c.input);
  const auto lines = readTextLines(path);
  ASSERT_TRUE(lines) << lines.error().message().toStdString();
  EXPECT_EQ(*lines, c.lines);
}

TEST(TextFileWrite, WrittenFormIsCodePageWithCrLfAfterEveryLineAndNoMark) {
  EXPECT_EQ(encodeLines({}), QByteArray());
  EXPECT_EQ(encodeLines({""}), B("\r\n"));
  // UTF-8 where the code page is UTF-8 (Linux), else Windows-1252 (the Windows tests').
  EXPECT_EQ(encodeLines({"a", "", " b c ", u"\u00E9\u20AC"_qs}),
            platform::ansiIsUtf8() ? B("a\r\n\r\n b c \r\n\xC3\xA9\xE2\x82\xAC\r\n")
                                   : B("a\r\n\r\n b c \r\n\xE9\x80\r\n"));

  QTemporaryDir dir;
  const QString path = dir.path() + "/out.nvk";
  writeFile(path, "a much longer old content that must go entirely\r\n");
  ASSERT_TRUE(writeTextLines(path, {"x", "y"}));
  EXPECT_EQ(readFile(path), B("x\r\ny\r\n"));
  ASSERT_TRUE(writeTextLines(path, {}));
  EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST(TextFileWrite, ATextBeginningLikeAMarkStillReadsBack) {
  // U+FEFF at the very start would come out as EF BB BF and be taken for a mark.
  for (const QStringList& lines :
       {QStringList{u"\uFEFF"_qs}, QStringList{u"\uFEFFword"_qs, "b"},
        QStringList{u"\u00FF\u00FEx"_qs}, QStringList{u"\u00FE\u00FF"_qs}}) {
    EXPECT_EQ(splitLines(decodeText(encodeLines(lines))), lines);
  }
  EXPECT_EQ(encodeLines({u"\uFEFFw"_qs}), B("\xEF\xBB\xBF\xEF\xBB\xBFw\r\n"));
  // Further in the text it is an ordinary character and no mark is written for it (where the
  // code page cannot hold it, the text is marked UTF-8 all the same).
  EXPECT_EQ(encodeLines({"a", u"\uFEFF"_qs}), platform::ansiIsUtf8() ? B("a\r\n\xEF\xBB\xBF\r\n")
                                                                     : B("\xEF\xBB\xBF"
                                                                         "a\r\n\xEF\xBB\xBF\r\n"));
}

// Text that would not read back from the code page's bytes (characters it cannot hold, or
// bytes that read as other UTF-8) is written as UTF-8 with a mark; text that would is written
// in the code page, without one.
TEST(TextFileWrite, TextTheCodePageCannotHoldIsWrittenAsMarkedUtf8AndReadsBack) {
  struct Case {
    QStringList lines;
    bool marked;  // where the code page is Windows-1252
  } cases[] = {
      {{u"\u6771\u4eac"_qs}, true},                   // beyond Windows-1252
      {{"news", u"\u6771\u4eac"_qs, "sport"}, true},  // one such line among others
      {{u"\u00C3\u00A9"_qs}, true},  // its Windows-1252 bytes are the UTF-8 of "\u00E9"
      {{u"caf\u00E9"_qs, u"\u20AC"_qs}, false},
      {{"plain"}, false},
  };
  QTemporaryDir dir;
  const QString path = dir.path() + "/keywords.nvk";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.join('|').toStdString());
    const QByteArray bytes = encodeLines(c.lines);
    EXPECT_EQ(splitLines(decodeText(bytes)), c.lines);
    ASSERT_TRUE(writeTextLines(path, c.lines));
    const auto lines = readTextLines(path);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, c.lines);
    // Where the code page is UTF-8 it holds every text: no mark is ever needed.
    const bool marked = !platform::ansiIsUtf8() && c.marked;
    QString text;
    for (const QString& line : c.lines) text += line + "\r\n";
    if (marked)
      EXPECT_EQ(bytes, "\xEF\xBB\xBF" + text.toUtf8());
    else
      EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  }
}

TEST(TextFileWrite, FiftyMegabytesWriteAndReadBack) {
  // 500 000 lines of 100 characters and CR LF: 51 MB.
  constexpr int count = 500'000;
  QByteArray big;
  big.reserve(qsizetype(count) * 102);
  const QByteArray tail(84, 'x');
  for (int i = 0; i < count; ++i)
    big += QByteArray::number(1'000'000 + i).prepend("keyword ") + ' ' + tail + "\r\n";
  QTemporaryDir dir;
  const QString path = dir.path() + "/big.nvk";
  const FileResult<> written = writeTextFile(path, big);
  ASSERT_TRUE(written) << written.error().message().toStdString();
  EXPECT_EQ(QFileInfo(path).size(), big.size());
  const auto lines = readTextLines(path);
  ASSERT_TRUE(lines) << lines.error().message().toStdString();
  ASSERT_EQ(lines->size(), count);
  EXPECT_EQ(lines->front(), "keyword 1000000 " + QString(tail));
  EXPECT_EQ(lines->at(count / 2), "keyword 1250000 " + QString(tail));
  EXPECT_EQ(lines->back(), "keyword 1499999 " + QString(tail));
}

TEST(TextFileErrors, ReadFailureNamesTheFileAndTheSystemsReason) {
  QTemporaryDir dir;
  const QString missing = dir.path() + "/missing.nvk";
  const auto lines = readTextLines(missing);
  ASSERT_FALSE(lines);
  const TextFileError& error = lines.error();
  EXPECT_EQ(error.fileName, missing);
  const QString reason = test::fileReason(ENOENT, test::win32::fileNotFound);
  EXPECT_EQ(error.text, reason);
  EXPECT_EQ(error.code, TextFileError::noFile);
  EXPECT_EQ(error.message(),
            "Cannot open file \"" + QDir::toNativeSeparators(missing) + "\". " + reason);

  const auto folder = readTextFile(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().fileName, dir.path());
  EXPECT_EQ(folder.error().code, TextFileError::noFile);
  EXPECT_EQ(folder.error().text, "It is a folder, not a file.");
}

// What is at the path decides the code: nothing or no regular file there, or a file that
// cannot be opened.
TEST(TextFileErrors, TheCodeSaysWhetherAFileWasThere) {
  QTemporaryDir dir;
  writeFile(dir.path() + "/file", "x\r\n");
  const struct {
    const char* what;
    QString path;
    int code;
  } cases[] = {
      {"nothing there", dir.path() + "/missing", TextFileError::noFile},
      {"below a missing folder", dir.path() + "/missing/x", TextFileError::noFile},
      {"a folder", dir.path(), TextFileError::noFile},
      {"a regular file", dir.path() + "/file", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile file;
    const FileResult<> opened = openRegularFile(file, c.path);
    EXPECT_EQ(opened.ok(), c.code == 0);
    if (!opened) {
      EXPECT_EQ(opened.error().code, c.code);
    }
    EXPECT_EQ(file.isOpen(), c.code == 0);
  }
#ifndef _WIN32
  // A file that is there and may not be read (unless the tests run as root).
  const QString locked = dir.path() + "/locked";
  writeFile(locked, "x\r\n");
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
  QFile file;
  if (const FileResult<> opened = openRegularFile(file, locked); !opened) {
    EXPECT_EQ(opened.error().code, TextFileError::cannotOpen);
    EXPECT_EQ(opened.error().text, systemReason(EACCES));
  }
#endif
}

struct WriteFailure {
  const char* what;
  QString relativePath;  // below a folder that holds the file "file" and the folder "folder"
  int errorNumber;
  QList<unsigned long> windowsErrors;  // the system's choice among them
};

TEST(TextFileErrors, WriteFailureNamesTheFileAndTheSystemsReasonAndLeavesNothing) {
  QTemporaryDir dir;
  writeFile(dir.path() + "/file", "old\r\n");
  test::makeDir(dir.path() + "/folder");
  const WriteFailure cases[] = {
      {"folder missing", "missing/x.nvk", ENOENT, {test::win32::pathNotFound}},
      {"parent is a file", "file/x.nvk", ENOTDIR, {test::win32::pathNotFound}},
      // Wine finds no such file; Windows refuses the name.
      {"name too long",
       "folder/" + QString(300, 'n') + ".nvk",
       ENAMETOOLONG,
       {test::win32::fileNotFound, test::win32::invalidName, 206 /* ERROR_FILENAME_EXCED_RANGE */}},
  };
  for (const WriteFailure& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.path() + "/" + c.relativePath;
    const FileResult<> written = writeTextLines(path, {"k"});
    ASSERT_FALSE(written);
    const TextFileError& error = written.error();
    EXPECT_EQ(error.fileName, path);
    QStringList reasons;
    for (const unsigned long windowsError : c.windowsErrors)
      reasons << test::fileReason(c.errorNumber, windowsError);
    EXPECT_TRUE(reasons.contains(error.text))
        << error.text.toStdString() << " is none of " << reasons.join(" | ").toStdString();
    EXPECT_EQ(error.code, TextFileError::cannotCreate);
    EXPECT_EQ(error.message(),
              "Cannot create file \"" + QDir::toNativeSeparators(path) + "\". " + error.text);
    EXPECT_FALSE(QFileInfo::exists(path));
  }
  // A folder where the file should be: refused, the folder stays.
  const FileResult<> overFolder = writeTextLines(dir.path() + "/folder", {"k"});
  ASSERT_FALSE(overFolder);
  EXPECT_FALSE(overFolder.error().text.isEmpty());
  EXPECT_TRUE(QFileInfo(dir.path() + "/folder").isDir());
  EXPECT_EQ(readFile(dir.path() + "/file"), "old\r\n");
  EXPECT_EQ(QDir(dir.path() + "/folder")
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
}

// File size limits, access rights, pipes and devices, made with POSIX calls.
#ifndef _WIN32
using test::FileSizeLimit;

TEST(TextFileErrors, AWriteThatFailsHalfWayLeavesTheOldFileIntact) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/p.nvk";
  writeFile(path, "old one\r\nold two\r\n");
  // Small and large texts: the small one would sit in a write buffer until the commit.
  for (const int lines : {100, 100'000}) {
    SCOPED_TRACE(lines);
    std::optional<FileResult<>> written;
    {
      FileSizeLimit limit(64);
      written = writeTextLines(path, QStringList(lines, "a new keyword"));
    }
    ASSERT_FALSE(*written);
    EXPECT_EQ(written->error().fileName, path);
    EXPECT_EQ(written->error().text, systemReason(EFBIG));
    EXPECT_EQ(readFile(path), "old one\r\nold two\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"p.nvk"}));
  }
}

// A text rewritten in place under a file size limit, and what the file holds afterwards.
struct InPlaceCase {
  const char* what;
  QByteArray old;
  int newLines;  // lines of "a new keyword" (15 bytes each)
  rlim_t limit;
  bool written;
};

const InPlaceCase inPlaceCases[] = {
    {"a longer text stopped by the limit", "old one\r\nold two\r\n", 100, 64, false},
    {"a longer text stopped at the old length", QByteArray(45, 'o'), 4, 45, false},
    {"a longer text under the limit", "old\r\n", 3, 4096, true},
    {"a shorter text", QByteArray(400, 'o'), 2, 4096, true},
    {"an empty text", "old\r\n", 0, 4096, true},
};

QByteArray newText(int lines) {
  return encodeLines(QStringList(lines, QStringLiteral("a new keyword")));
}

TEST(TextFileInPlace, AFailedRewriteKeepsTheOldBytesExactly) {
  for (const InPlaceCase& c : inPlaceCases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString path = dir.path() + "/p.nvk";
    writeFile(path, c.old);
    std::optional<FileResult<>> written;
    {
      FileSizeLimit limit(c.limit);
      written = rewriteInPlace(path, newText(c.newLines));
    }
    EXPECT_EQ(written->ok(), c.written);
    EXPECT_EQ(readFile(path), c.written ? newText(c.newLines) : c.old);
    if (c.written) continue;
    EXPECT_EQ(written->error().fileName, path);
    EXPECT_EQ(written->error().text, systemReason(EFBIG));
    EXPECT_EQ(written->error().code, TextFileError::cannotCreate);
  }
}

// Runs `body` in a child process that holds no more rights than an ordinary user, since a
// folder's permissions do not stop root: as root, the child takes the user "nobody" and
// `tree` is given to that user first. The child's exit code, or -1.
int inChildWithoutRoot(const QString& tree, const std::function<int()>& body) {
  const bool root = ::geteuid() == 0;
  constexpr uid_t nobody = 65534;
  if (root) {
    QStringList paths{tree};
    QDirIterator it(tree, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) paths.append(it.next());
    for (const QString& p : paths)
      if (::chown(QFile::encodeName(p).constData(), nobody, nobody) != 0) return -1;
  }
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
      ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(TextFileInPlace, AReadOnlyFolderRewritesAWritableFileInPlaceAndKeepsItOnFailure) {
  for (const InPlaceCase& c : inPlaceCases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/ro";
    const QString path = folder + "/p.nvk";
    writeFile(path, c.old);
    // 0: written; 1: refused with the file size limit's reason; 2: anything else.
    const int result = inChildWithoutRoot(dir.path(), [&] {
      if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner)) return 3;
      std::optional<FileResult<>> written;
      {
        FileSizeLimit limit(c.limit);
        written = writeTextFile(path, newText(c.newLines), WriteFallback::inPlace);
      }
      QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      if (*written) return 0;
      const TextFileError& error = written->error();
      return error.fileName == path && error.text == systemReason(EFBIG) ? 1 : 2;
    });
    EXPECT_EQ(result, c.written ? 0 : 1);
    EXPECT_EQ(readFile(path), c.written ? newText(c.newLines) : c.old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"p.nvk"}));
  }
}

TEST(TextFileErrors, AReadOnlyFolderKeepsItsFilesUnlessTheyMayBeRewrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  struct Case {
    const char* name;
    WriteFallback fallback;
    bool written;
    QByteArray after;  // empty: the file does not exist
  } const cases[] = {
      {"writable.nvk", WriteFallback::none, false, "old\r\n"},
      {"writable.nvk", WriteFallback::inPlace, true, "new\r\n"},  // no new file can be made
      {"readonly.nvk", WriteFallback::none, false, "old\r\n"},
      {"readonly.nvk", WriteFallback::inPlace, false, "old\r\n"},
      {"new.nvk", WriteFallback::none, false, ""},
      {"new.nvk", WriteFallback::inPlace, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.fallback == WriteFallback::inPlace ? " in place" : ""));
    QTemporaryDir dir;
    const QString folder = dir.path() + "/ro";
    writeFile(folder + "/writable.nvk", "old\r\n");
    writeFile(folder + "/readonly.nvk", "old\r\n");
    ASSERT_TRUE(QFile::setPermissions(folder + "/readonly.nvk", QFile::ReadOwner));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString path = folder + "/" + c.name;
    const FileResult<> written = writeTextLines(path, {"new"}, c.fallback);
    EXPECT_EQ(written.ok(), c.written);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (c.after.isEmpty())
      EXPECT_FALSE(QFileInfo::exists(path));
    else
      EXPECT_EQ(readFile(path), c.after);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList({"readonly.nvk", "writable.nvk"}));
    if (c.written) continue;
    // The file is named once, with the system's reason.
    const TextFileError& error = written.error();
    EXPECT_EQ(error.fileName, path);
    EXPECT_EQ(error.text, systemReason(EACCES));
    EXPECT_EQ(error.message(), "Cannot create file \"" + path + "\". " + systemReason(EACCES));
  }
}
#endif  // !_WIN32

}  // namespace

#ifndef _WIN32
TEST(TextFileErrors, APipeOrDeviceIsRefusedNotRead) {
  QTemporaryDir dir;
  const QString fifo = dir.path() + "/pipe.nvk";
  ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
  for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
    const auto lines = readTextLines(path);  // and returns at once
    ASSERT_FALSE(lines) << path.toStdString();
    EXPECT_EQ(lines.error().fileName, path);
    EXPECT_EQ(lines.error().code, TextFileError::noFile);
    EXPECT_EQ(lines.error().text, "It is not a regular file.");
  }
}
TEST(TextFileErrors, AFifoSwappedInIsNeverWaitedOn) {
  // The file is known to be a regular file only once it is open: a FIFO swapped in between
  // a check and the open would block the read for ever. Reads run one after the other until
  // the stop, so that some open lands on a FIFO.
  QTemporaryDir dir;
  const QString path = dir.path() + "/p.nvk";
  writeFile(path, "k\r\n");
  std::atomic<bool> stopping{false};
  int reads = 0, refused = 0;
  const auto read = [&] {
    for (; !stopping.load(); ++reads) {
      const auto lines = readTextLines(path);
      if (lines)
        EXPECT_EQ(*lines, QStringList({"k"}));
      else
        ++refused;  // a FIFO, at the open
    }
  };
  const bool blocked =
      test::blockedOnSwappedFifo({path}, read, [&stopping] { stopping.store(true); });
  EXPECT_FALSE(blocked) << reads << " reads, " << refused << " refused";
  EXPECT_GT(reads, 0);
}
#endif  // !_WIN32

TEST(TextFileWrite, ANulInsideALineIsWrittenAsASpaceSoNoLaterLineIsLost) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/with-nul.nvk";  // "nul" itself is a device on Windows
  ASSERT_TRUE(writeTextLines(path, {QString("a") + QChar(0) + "b", "c"}));
  const auto lines = readTextLines(path);
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, QStringList({"a b", "c"}));
}

TEST(TextFileRead, AProfileThatIsNeitherTextNorUtf16IsRefusedWithItsReason) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/binary.nvk";
  const struct {
    QByteArray bytes;
    std::optional<QStringList> lines;  // none: refused
  } cases[] = {
      {B("k\r\nl\r\n"), QStringList{"k", "l"}},
      {B("n\0e\0w\0s\0\r\0\n\0"), QStringList{"news"}},  // UTF-16 LE without a mark
      {B("\0n\0e\0w\0s"), QStringList{"news"}},          // UTF-16 BE without a mark
      {B("\x7F"
         "ELF\x02\x01\x01\0\0\0"),
       std::nullopt},
      {B("k\r\nl\0m\r\n"), std::nullopt},
      {B("\xFF\xFEk\0\0\0m\0"), std::nullopt},  // a NUL unit behind a UTF-16 mark
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.toHex().toStdString());
    writeFile(path, c.bytes);
    const auto lines = readTextLines(path, NulByte::refused);
    ASSERT_EQ(lines.ok(), c.lines.has_value());
    if (c.lines) {
      EXPECT_EQ(*lines, *c.lines);
    } else {
      EXPECT_EQ(lines.error().code, TextFileError::notText);
      EXPECT_TRUE(lines.error().message().contains(QDir::toNativeSeparators(path)));
      EXPECT_TRUE(lines.error().message().contains("neither text nor UTF-16 text"));
    }
  }
}

// Code-page bytes written again as marked UTF-8, in place, a piece at a time: the pieces
// grow as they are made UTF-8, so a piece written before the ones ahead of it are read would
// cover them. The code page of that pass is Windows-1252 on Linux, and the lane's Windows
// has the same.
TEST(TextFileRewrite, CodePageBytesBecomeMarkedUtf8InPlaceWhateverThePieceSize) {
  const struct {
    QByteArray ansi, utf8;
  } cases[] = {
      {"", ""},
      {"plain ASCII;line\r\n", "plain ASCII;line\r\n"},
      {"caf\xE9;\x80 5\r\n\xE9\xE9\xE9\xE9\xE9\xE9;x\r\n",
       "caf\xC3\xA9;\xE2\x82\xAC 5\r\n\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9;x\r\n"},
      {QByteArray("\xFC\xDF;\x9C").repeated(700) + "\r\n",
       QByteArray("\xC3\xBC\xC3\x9F;\xC5\x93").repeated(700) + "\r\n"},
  };
  for (const auto& c : cases) {
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") + c.utf8;
    for (const qsizetype pieceSize : {4, 5, 7, 64, 1 << 20}) {
      SCOPED_TRACE(c.utf8.left(20).toStdString() + " in pieces of " + std::to_string(pieceSize));
      QBuffer buffer;
      ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
      ASSERT_EQ(buffer.write(c.ansi), c.ansi.size());
      EXPECT_EQ(rewriteAnsiAsMarkedUtf8(buffer, c.ansi.size(), pieceSize).valueOr(-1),
                expected.size());
      EXPECT_EQ(buffer.pos(), expected.size());  // the next line goes after the text
      EXPECT_EQ(buffer.data(), expected);
    }
  }

  // A real file, as the console scanner's output is, with a line after it.
  QTemporaryDir dir;
  QFile file(dir.filePath("out.csv"));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
  const QByteArray ansi = QByteArray("\xE9t\xE9;").repeated(100000) + "\r\n";
  ASSERT_EQ(file.write(ansi), ansi.size());
  const Result<qint64> size = rewriteAnsiAsMarkedUtf8(file, ansi.size(), 4096);
  ASSERT_TRUE(size);
  ASSERT_EQ(*size, 3 + 6 * 100000 + 2);
  ASSERT_EQ(file.write("next\r\n"), 6);
  file.close();
  EXPECT_EQ(readFile(file.fileName()), QByteArray("\xEF\xBB\xBF") +
                                           QByteArray("\xC3\xA9t\xC3\xA9;").repeated(100000) +
                                           QByteArray("\r\nnext\r\n"));
}

TEST(TextFileRewrite, ADeviceThatCannotBeReadBackIsLeftAsItIs) {
  QBuffer writeOnly;
  ASSERT_TRUE(writeOnly.open(QIODevice::WriteOnly));
  writeOnly.write("caf\xE9\r\n");
  const Result<qint64> size = rewriteAnsiAsMarkedUtf8(writeOnly, 6);
  ASSERT_FALSE(size);
  EXPECT_EQ(size.error().code, TextFileError::cannotCreate);
  EXPECT_EQ(writeOnly.data(), QByteArray("caf\xE9\r\n"));
}
