// Web addresses supplied with the build (CMake cache variables NORVIK_URL_*).
#pragma once

#ifndef NORVIK_URL_FACEBOOK
#define NORVIK_URL_FACEBOOK ""
#endif
#ifndef NORVIK_URL_TWITTER
#define NORVIK_URL_TWITTER ""
#endif
#ifndef NORVIK_URL_YOUTUBE
#define NORVIK_URL_YOUTUBE ""
#endif
#ifndef NORVIK_URL_LINKEDIN
#define NORVIK_URL_LINKEDIN ""
#endif
#ifndef NORVIK_URL_GOOGLE
#define NORVIK_URL_GOOGLE ""
#endif
#ifndef NORVIK_URL_WEBSITE
#define NORVIK_URL_WEBSITE ""
#endif

namespace norvik::settings {

inline constexpr const char* facebookUrl = NORVIK_URL_FACEBOOK;  // the maker's page
inline constexpr const char* twitterUrl = NORVIK_URL_TWITTER;    // the maker's page
inline constexpr const char* youtubeUrl = NORVIK_URL_YOUTUBE;    // the maker's channel
inline constexpr const char* linkedinUrl = NORVIK_URL_LINKEDIN;  // the maker's profile
inline constexpr const char* googleUrl = NORVIK_URL_GOOGLE;      // the maker's page
inline constexpr const char* websiteUrl = NORVIK_URL_WEBSITE;    // the product web site

}  // namespace norvik::settings
