// What the window's Export writes besides the result dump file: a CSV file for spreadsheets,
// in the form of `norvik-scan --format csv`, and an HTML report, one page that needs nothing
// from elsewhere. Each is made from rows taken in a given order (places in a ResultRows), so
// that the rows exported are whichever the window names, in its order.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

#include "records/ResultRows.h"
#include "text/TextFile.h"

namespace norvik {

enum class ExportFormat { dump, csv, html };

// The save dialog's filters, in the dialog's order: the dump file's first (the default),
// then "CSV for spreadsheets (*.csv)" and "HTML report (*.html)".
QStringList exportFilters();
// The format of a file name chosen under a filter: a name ending in ".html" or ".htm" is a
// report, one ending in ".csv" under the report's filter a CSV file; otherwise the filter
// says (the dump file for a filter that is none of the three).
ExportFormat exportFormatOf(const QString& fileName, const QString& filter);
// The extension that a name typed without one gets under that filter.
QString exportSuffix(const QString& filter);
// The name typed, from the name the system's save dialog gave under `filter`: Windows' own
// dialog appends the filter's extension to a name typed with another one, so "report.html"
// comes back as "report.html.csv"; a report's name typed (".html", ".htm") is given back
// without it. Any other name is given back as it is.
QString exportNameTyped(const QString& chosen, const QString& filter);

// The places 0 .. count - 1: every row, in append order.
std::vector<int> appendOrder(qsizetype count);

// A last visit as the list shows it: local time, "yyyy-MM-dd HH:mm".
QString localVisitText(qint64 msSince1970);

// The text with & < > " and ' as HTML's character references.
QString htmlEscaped(QStringView text);

// The rows as result record lines, each ended by CR LF: what a dump file holds.
QString dumpText(const ResultRows& rows, const std::vector<int>& order);
// The CSV header line and a row per row, in UTF-8: the entries' own texts (";" as ";"), the
// browser's name and code, visits, last visit (UTC), profile and store; empty where a row
// has none.
QByteArray csvText(const ResultRows& rows, const std::vector<int>& order);
// An HTML page in UTF-8: a table per browser, in the list's group order, each with the rows
// of that browser in the order given and the list's columns. Every text is escaped; an
// address is text, never a link.
QByteArray htmlText(const ResultRows& rows, const std::vector<int>& order);

// Writes the rows in that form, atomically as every file of the program: on any failure an
// existing file is left as it was and no partial file remains.
bool writeExportFile(const QString& path, ExportFormat format, const ResultRows& rows,
                     const std::vector<int>& order, TextFileError* error = nullptr);

}  // namespace norvik
