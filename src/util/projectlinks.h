#pragma once

// The program's web addresses, in one place. The project has no public
// site yet: the addresses lie under a reserved example domain until it has.

// The program's home page; also the default stream website.
#define TARVO_WEBSITE_URL "https://tarvo.example.org"

namespace tarvo {
namespace links {

// The start-up popups and the product's About box.
constexpr const char kTutorialPage[] = TARVO_WEBSITE_URL "/tutorial";
constexpr const char kPrivacyPolicyPage[] = TARVO_WEBSITE_URL "/privacy";
constexpr const char kSourceDownload[] = TARVO_WEBSITE_URL "/download/source";
// A public copy of the GNU GPL version 2.
constexpr const char kLicenceCopy[] = TARVO_WEBSITE_URL "/licenses/gpl-2.0.txt";

// The manual's page on live broadcasting (MP3 encoder help).
constexpr const char kLiveBroadcastingManual[] = TARVO_WEBSITE_URL "/manual/live_broadcasting.html";
// Why Ogg Vorbis does not stream at 96 kHz.
constexpr const char kOggAt96kHzIssue[] = TARVO_WEBSITE_URL "/bugs/broadcast-ogg-96khz";
// The add-ons page (sound-format plug-ins), from the library preferences.
constexpr const char kAddOnsPage[] = TARVO_WEBSITE_URL "/addons";

} // namespace links
} // namespace tarvo
