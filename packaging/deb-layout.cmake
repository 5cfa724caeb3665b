# cpack's pre-build step for the Debian package: the staged files take Debian's form before they
# are packed. Manual pages compressed (gzip -9n, no time stamp, so the package is reproducible),
# and the copyright file and a changelog in the package's documentation folder.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB_RECURSE pages "${root}/share/man/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip ${page} failed")
    endif()
  endif()
endforeach()
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(COPY_FILE "${CPACK_SPLASH_SOURCE_DIR}/packaging/copyright" "${doc}/copyright")
# A native package's changelog: this version, dated by the source's last commit when known.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(stamp "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(stamp "${CPACK_SPLASH_SOURCE_DATE}")
endif()
execute_process(COMMAND date -u -R -d "@${stamp}" OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE "${doc}/changelog" "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Splashtank ${CPACK_PACKAGE_VERSION}, packaged from its source tree.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
execute_process(COMMAND gzip -9nf "${doc}/changelog")
# Debian's games live in /usr/games; SPLASH is found there too (the programs stay in /usr/bin,
# where the board files name them).
file(MAKE_DIRECTORY "${root}/games")
file(CREATE_LINK ../bin/splash "${root}/games/splash" SYMBOLIC)
