# brenlow_add_icon_pixels(<target> <desktop id>)
# Adds to <target> the resource ":/icons/<desktop id>.argb": the icon
# desktop/<desktop id>.svg drawn by icon_pixels at the sizes the window
# manager gets, stored uncompressed so that the program reads it in place.
function(brenlow_add_icon_pixels target id)
    set(svg ${PROJECT_SOURCE_DIR}/desktop/${id}.svg)
    set(pixels ${CMAKE_CURRENT_BINARY_DIR}/icons/${id}.argb)
    add_custom_command(
        OUTPUT ${pixels}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons
        # A sanitized build's tool would report Qt's one-time allocations.
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
                $<TARGET_FILE:icon_pixels> ${svg} ${pixels}
        DEPENDS icon_pixels ${svg}
        COMMENT "Drawing ${id}.svg at the window manager's icon sizes")
    string(MAKE_C_IDENTIFIER "${id}_pixels" resource)
    qt_add_resources(${target} ${resource} PREFIX /icons BASE ${CMAKE_CURRENT_BINARY_DIR}/icons
                     OPTIONS -no-compress FILES ${pixels})
endfunction()
