# Installs ${sample_conf} with the prefix that was chosen in the place of /usr/local.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}/" ABSOLUTE)
set(installed "${prefix}/share/kiv/kiv.conf")
file(READ "${sample_conf}" text)
string(REPLACE "/usr/local" "${prefix}" text "${text}")
message(STATUS "Installing: $ENV{DESTDIR}${installed}")
file(WRITE "$ENV{DESTDIR}${installed}" "${text}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${installed}")
