#include "records/BrowserGroups.h"

namespace norvik {

namespace {

constexpr BrowserGroupInfo groups[browserGroupCount] = {
    {.code = groupChrome,
     .name = "Google Chrome",
     .header = "Google chrome",
     .subtitle = "Result found in google chrome history files",
     .chartLabel = "Chrome",
     .imageIndex = 5,
     .sliceRgb = 0xF0F000},
    {.code = groupFirefox,
     .name = "Firefox",
     .header = "FireFox",
     .subtitle = "Result found in firefox history files",
     .chartLabel = "FireFox",
     .imageIndex = 6,
     .sliceRgb = 0xFF8040},
    {.code = groupOpera,
     .name = "Opera",
     .header = "Opera",
     .subtitle = "Result found in opera history files",
     .chartLabel = "Opera",
     .imageIndex = 7,
     .sliceRgb = 0xFF3333},
    {.code = groupInternetExplorer,
     .name = "Internet Explorer",
     .header = "Internet Explorer (bugplorer)",
     .subtitle = "Result found in Internet Explorer history files",
     .chartLabel = "IExplorer",
     .imageIndex = 8,
     .sliceRgb = 0x0080FF},
    {.code = groupRockMelt,
     .name = "RockMelt",
     .header = "RockMelt",
     .subtitle = "Result found in RockMelt history files",
     .chartLabel = "RockMelt",
     .imageIndex = 25,
     .sliceRgb = 0x3535FF},
    {.code = groupDragon,
     .name = "Comodo Dragon",
     .header = "Comodo Dragon",
     .subtitle = "Result found in Comodo Dragon history files",
     .chartLabel = "Dragon",
     .imageIndex = 26,
     .sliceRgb = 0xFF8080},
    {.code = groupChromium,
     .name = "Chromium",
     .header = "Chromium",
     .subtitle = "Result found in Chromium history files",
     .chartLabel = "Chromium",
     .imageIndex = 27,
     .sliceRgb = 0x607D8B},
    {.code = groupEdge,
     .name = "Microsoft Edge",
     .header = "Microsoft Edge",
     .subtitle = "Result found in Microsoft Edge history files",
     .chartLabel = "Edge",
     .imageIndex = 28,
     .sliceRgb = 0x00B294},
    {.code = groupBrave,
     .name = "Brave",
     .header = "Brave",
     .subtitle = "Result found in Brave history files",
     .chartLabel = "Brave",
     .imageIndex = 29,
     .sliceRgb = 0xC86E14},
    {.code = groupVivaldi,
     .name = "Vivaldi",
     .header = "Vivaldi",
     .subtitle = "Result found in Vivaldi history files",
     .chartLabel = "Vivaldi",
     .imageIndex = 30,
     .sliceRgb = 0xAA1E3C},
};

}  // namespace

const BrowserGroupInfo& browserGroup(int code) {
  return groups[isBrowserGroup(code) ? code : 0];
}

bool isBrowserGroup(int code) {
  return code >= 0 && code < browserGroupCount;
}

bool hasChartSlice(int code, int count) {
  return isBrowserGroup(code) && (code < classicGroupCount || count > 0);
}

}  // namespace norvik
