# brenlow_include_root(<target> <PUBLIC|INTERFACE> <name> [<path>])
# Makes <path> (the current source folder when not given; a folder or a single
# header) includable as "<name>" by <target> and whatever links it, and
# nothing beside it. The include directory is a folder of the build tree that
# holds only a link named <name> to the sources: publishing the project root
# instead would let any code include any program's headers, and only a script
# would notice. This way a program that includes another's header does not
# compile.
function(brenlow_include_root target scope name)
    set(path ${CMAKE_CURRENT_SOURCE_DIR})
    if(ARGC GREATER 3)
        set(path ${ARGV3})
    endif()
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    get_filename_component(parent ${root}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # A folder left where the link goes by an earlier layout of the root.
    if(IS_DIRECTORY ${root}/${name} AND NOT IS_SYMLINK ${root}/${name})
        file(REMOVE_RECURSE ${root}/${name})
    endif()
    file(CREATE_LINK ${path} ${root}/${name} SYMBOLIC)
    target_include_directories(${target} ${scope} ${root})
endfunction()
