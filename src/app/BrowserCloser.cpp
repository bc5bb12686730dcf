#include "app/BrowserCloser.h"

namespace norvik {

void TBrowserCloser::killProcessByName(const QString& imageName) {
  platform::killProcessByName(imageName.toStdU16String(), &asked_);
}

void TBrowserCloser::killSurvivors() {
  platform::killSurvivors(asked_);
  asked_.clear();
}

}  // namespace norvik
