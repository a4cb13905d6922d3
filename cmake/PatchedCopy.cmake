# Code from others that needs a fix of ours compiles from a copy made in the build folder, with
# our patch applied; the original (the installed JUCE, a vendored tree) stays as it is.

# velmorant_patched_copy(<patch> <copy> <what> <where> [<what> <where>]...)
# Copies each file or folder <what> into <copy>/<where> and applies <patch> (-p1) in <copy>.
# The copy is made again only when the patch changes; a patch that does not apply stops the
# configure step with patch's own message.
function(velmorant_patched_copy patch copy)
    find_program(VELMORANT_PATCH_PROGRAM patch REQUIRED)
    file(SHA256 "${patch}" patch_hash)
    set(stamp "${copy}/applied-${patch_hash}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch}")

    if(EXISTS "${stamp}")
        return()
    endif()

    file(REMOVE_RECURSE "${copy}")
    set(pairs ${ARGN})
    while(pairs)
        list(POP_FRONT pairs what where)
        file(COPY "${what}" DESTINATION "${copy}/${where}")
    endwhile()
    execute_process(
        COMMAND "${VELMORANT_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch -i "${patch}"
        WORKING_DIRECTORY "${copy}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${patch} does not apply:\n${output}")
    endif()
    file(WRITE "${stamp}" "")
endfunction()
