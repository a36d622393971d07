# Installs the build into a fresh staging folder and checks what a desktop needs: every file in
# its standard place, the desktop entry and the AppStream metainfo valid.
# Run as: cmake -DBUILD_DIR=<build> -DSTAGING=<folder> -P CheckInstall.cmake
file(REMOVE_RECURSE "${STAGING}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGING}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(id org.example.quorrin.Quorrin)
set(expected
    bin/quorrin
    share/applications/${id}.desktop
    share/metainfo/${id}.metainfo.xml
    share/icons/hicolor/scalable/apps/${id}.svg
    share/man/man1/quorrin.1)
foreach(size 16 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${id}.png)
endforeach()
foreach(path IN LISTS expected)
    if(NOT EXISTS "${STAGING}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

function(must_pass)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}")
    endif()
    message(STATUS "${ARGN}: passed\n${out}")
endfunction()
must_pass(desktop-file-validate "${STAGING}/share/applications/${id}.desktop")
must_pass(appstreamcli validate --no-net "${STAGING}/share/metainfo/${id}.metainfo.xml")
# The installed program answers the command line without a window system.
must_pass(env -u DISPLAY -u WAYLAND_DISPLAY "${STAGING}/bin/quorrin" --version)
