# add_idl(<target> <file.idl> [PACK_RECORDS <n>] [OPTIONS ...] [DEPENDS ...] [INCLUDES ...])
# Compiles the IDL with widl into <name>.h, <name>_i.c (identifiers) and <name>.tlb in the
# current binary folder. <target> is a static library of the identifiers whose include path
# carries the header; the property IDL_TLB names the type library. PACK_RECORDS lays out the
# library's record types with that packing, as the IDL's #pragma pack does for the header
# (widl's type libraries ignore it).
if(VAULT_ADDINS_WIN64)
  set(WIDL_WINE_LIBS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
else()
  set(WIDL_WINE_LIBS /usr/lib/i386-linux-gnu/wine/i386-windows)
endif()

function(add_idl target idl)
  cmake_parse_arguments(ARG "" "PACK_RECORDS" "OPTIONS;DEPENDS;INCLUDES" ${ARGN})
  get_filename_component(name ${idl} NAME_WE)
  get_filename_component(idl_path ${idl} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR})
  set(includes -I/usr/include/wine/wine/windows -I${CMAKE_CURRENT_SOURCE_DIR})
  foreach(dir ${ARG_INCLUDES})
    list(APPEND includes -I${dir})
  endforeach()
  set(pack_command "")
  if(ARG_PACK_RECORDS)
    set(pack_command COMMAND python3 ${PROJECT_SOURCE_DIR}/cmake/pack-tlb-records.py
                             ${out}/${name}.tlb ${ARG_PACK_RECORDS})
  endif()
  add_custom_command(
    OUTPUT ${out}/${name}.h ${out}/${name}_i.c ${out}/${name}.tlb
    COMMAND ${WIDL_EXECUTABLE} ${includes} -L${WIDL_WINE_LIBS} ${ARG_OPTIONS}
            -h -H ${out}/${name}.h -t -T ${out}/${name}.tlb -u -U ${out}/${name}_i.c ${idl_path}
    ${pack_command}
    DEPENDS ${idl_path} ${ARG_DEPENDS} ${PROJECT_SOURCE_DIR}/cmake/pack-tlb-records.py
    COMMENT "widl ${name}.idl"
    VERBATIM)
  add_library(${target} STATIC ${out}/${name}_i.c ${out}/${name}.h)
  target_include_directories(${target} PUBLIC ${out})
  set_target_properties(${target} PROPERTIES IDL_TLB ${out}/${name}.tlb)
endfunction()
