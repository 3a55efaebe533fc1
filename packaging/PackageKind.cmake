# brivane_export_package_kind(<executable target>)
#
# Keeps the package-kind marker (from shell_core, which <target> must link) in the
# executable and exports its symbol, and only that one, in the dynamic symbol table.
# Nothing else may reference the marker's archive member, hence the forced undefined
# symbol.
function(brivane_export_package_kind target)
  set(dynlist ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package_kind.dynlist)
  target_link_options(${target} PRIVATE
    "LINKER:--undefined=shell_package_kind_marker"
    "LINKER:--dynamic-list=${dynlist}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dynlist})
endfunction()
