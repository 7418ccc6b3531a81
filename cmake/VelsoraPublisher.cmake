# Who publishes the game: one set of values for the desktop entry, the
# AppStream file, the Debian package and the Windows installer's uninstall
# entry (its address), included by dist/ and dist/windows/. The defaults are
# placeholders in the domains reserved for examples (RFC 2606), since the
# project has no home of its own yet; a packager sets all four, for example
#   -DVELSORA_APP_ID=io.github.someone.Velsora
#   -DVELSORA_HOMEPAGE_URL=https://someone.github.io/velsora
#   -DVELSORA_MAINTAINER="Some One <someone@users.noreply.github.com>"
# (see docs/HACKING.md, "Packaging").
set(VELSORA_APP_ID "org.example.velsora" CACHE STRING
  "AppStream and desktop entry id (reverse domain name of the project's home); placeholder")
set(VELSORA_HOMEPAGE_URL "https://example.org/velsora" CACHE STRING "The project's home page; placeholder")
set(VELSORA_SCREENSHOT_URL "${VELSORA_HOMEPAGE_URL}/screenshots" CACHE STRING
  "Where docs/screenshots/*.png are published")
set(VELSORA_MAINTAINER "Velsora developers <velsora@example.org>" CACHE STRING
  "Maintainer named in the Debian package; placeholder")
if(VELSORA_DEB_LAYOUT AND (VELSORA_APP_ID MATCHES "example" OR VELSORA_HOMEPAGE_URL MATCHES "example" OR
                           VELSORA_MAINTAINER MATCHES "example"))
  message(STATUS "Velsora: the package names placeholder publisher values (example.org); set VELSORA_APP_ID, "
                 "VELSORA_HOMEPAGE_URL and VELSORA_MAINTAINER for a release (docs/HACKING.md, Packaging)")
endif()
