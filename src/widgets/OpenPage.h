// SPDX-License-Identifier: GPL-3.0-or-later
// Opening an address in the user's default browser.
#pragma once

#include <QString>
#include <QUrl>

namespace norvik {

// The web address a text stands for: one that begins with "http://", "https://" or "ftp://"
// (any letter case), or a text beginning with "www.", taken as http. Anything else gives an
// invalid QUrl: a history entry is outside input, and handing an arbitrary text to the
// system's open verb could start a program.
QUrl pageUrl(const QString& url);

// Opens a web address with the system's default handler. A text that is not a web address,
// or an address the system cannot open, does nothing; no failure is reported.
void openPage(const QString& url);

}  // namespace norvik
