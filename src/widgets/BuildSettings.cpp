// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/BuildSettings.h"

namespace norvik::settings {

// The header's extern declarations give these const pointers external linkage; without them they
// would be local here.
const char* const facebookUrl = NORVIK_URL_FACEBOOK;
const char* const twitterUrl = NORVIK_URL_TWITTER;
const char* const youtubeUrl = NORVIK_URL_YOUTUBE;
const char* const linkedinUrl = NORVIK_URL_LINKEDIN;
const char* const googleUrl = NORVIK_URL_GOOGLE;
const char* const websiteUrl = NORVIK_URL_WEBSITE;
const char* const downloadUrl = NORVIK_URL_DOWNLOAD;
const char* const aboutToolsUrl = NORVIK_URL_ABOUT_TOOLS;
const char* const aboutFacebookUrl = NORVIK_URL_ABOUT_FACEBOOK;
const char* const aboutTwitterUrl = NORVIK_URL_ABOUT_TWITTER;
const char* const aboutYoutubeUrl = NORVIK_URL_ABOUT_YOUTUBE;

}  // namespace norvik::settings
