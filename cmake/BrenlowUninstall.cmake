# Script mode (cmake -P), run by the uninstall target: removes every file and
# link the last `cmake --install` of this build listed in its manifest, then
# the folders that leaves empty below the one that holds them all (the
# prefix, for a whole install), which stays: it may be ~/.local or /opt.
#   cmake -DBRENLOW_MANIFEST=<build>/install_manifest.txt -P BrenlowUninstall.cmake
if(NOT EXISTS "${BRENLOW_MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: no ${BRENLOW_MANIFEST} (cmake --install writes it)")
endif()

# <folder>/, or / for the root.
function(brenlow_with_slash folder result)
    if(NOT folder MATCHES "/$")
        string(APPEND folder "/")
    endif()
    set(${result} "${folder}" PARENT_SCOPE)
endfunction()

# Whether path lies inside folder (given with its slash).
function(brenlow_inside path folder result)
    string(LENGTH "${folder}" length)
    string(SUBSTRING "${path}/" 0 ${length} head)
    if(head STREQUAL folder)
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

file(STRINGS "${BRENLOW_MANIFEST}" installed)
list(GET installed 0 first)
get_filename_component(top "${first}" DIRECTORY)
brenlow_with_slash("${top}" top)
set(folders)
foreach(path IN LISTS installed)
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        message(STATUS "Removing ${path}")
        file(REMOVE "${path}")
    endif()
    get_filename_component(folder "${path}" DIRECTORY)
    list(APPEND folders "${folder}")
    brenlow_inside("${folder}" "${top}" inside)
    while(NOT inside)
        string(REGEX REPLACE "/$" "" top "${top}")
        get_filename_component(top "${top}" DIRECTORY)
        brenlow_with_slash("${top}" top)
        brenlow_inside("${folder}" "${top}" inside)
    endwhile()
endforeach()

# Deepest first, so that a folder's emptied subfolders are gone when it is
# looked at.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
    brenlow_with_slash("${folder}" slashed)
    while(IS_DIRECTORY "${folder}" AND NOT slashed STREQUAL top)
        file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
        if(left)
            break()
        endif()
        file(REMOVE_RECURSE "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
        brenlow_with_slash("${folder}" slashed)
    endwhile()
endforeach()
file(REMOVE "${BRENLOW_MANIFEST}")
