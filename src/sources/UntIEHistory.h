// SPDX-License-Identifier: GPL-3.0-or-later
// The Internet Explorer history: the display names of the items below each folder of the
// shell's History folder, as the platform layer lists them.
#pragma once

#include <QStringList>

namespace norvik {

// The display names of the shell's History folder (none where there is no such folder).
QStringList shellHistoryNames();

}  // namespace norvik
