// SPDX-License-Identifier: GPL-3.0-or-later
// Web addresses supplied with the build (CMake cache variables NORVIK_URL_*).
#pragma once

namespace norvik::settings {

extern const char* const facebookUrl;  // the maker's page on Facebook
extern const char* const twitterUrl;   // the maker's page on Twitter
extern const char* const youtubeUrl;   // the maker's channel on YouTube
extern const char* const linkedinUrl;  // the maker's profile on LinkedIn
extern const char* const googleUrl;    // the maker's page on Google+
extern const char* const websiteUrl;   // the product web site
extern const char* const downloadUrl;  // where the product's whole package is downloaded

// "Open websites" of the about box, in the order it opens them.
extern const char* const aboutToolsUrl;     // the maker's tools page on the product web site
extern const char* const aboutFacebookUrl;  // the maker's page on Facebook
extern const char* const aboutTwitterUrl;   // the maker's page on Twitter
extern const char* const aboutYoutubeUrl;   // the maker's channel on YouTube

}  // namespace norvik::settings
