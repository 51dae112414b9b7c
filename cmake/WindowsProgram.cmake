# add_windows_program(name source... LIBS library...): a Windows GUI program
# of the cross build (entered through WinMain, -mwindows), linked statically
# so that it needs no mingw DLL, with <name>.rc beside its sources carrying
# the icon group that the icon tool draws as <name>.ico.
function(add_windows_program name)
  cmake_parse_arguments(PARSE_ARGV 1 program "" "" "LIBS")
  enable_language(RC)
  add_executable(${name} WIN32 ${program_UNPARSED_ARGUMENTS} ${name}.rc)
  target_link_libraries(${name} PRIVATE ${program_LIBS})
  target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  target_include_directories(${name} PRIVATE ${IconDir})
  set_source_files_properties(${name}.rc PROPERTIES OBJECT_DEPENDS ${IconDir}/${name}.ico)
  add_dependencies(${name} icons)
endfunction()
