# Embeds the fonts that scripts/setup.d/fuentes.sh put in fonts/. A missing font leaves the
# build intact; the program logs it when it starts.
set(_dir_fuentes ${CMAKE_CURRENT_LIST_DIR})
set(_fuentes_esperadas
  fonts/hanken-grotesk/HankenGrotesk-Regular.ttf
  fonts/hanken-grotesk/HankenGrotesk-Medium.ttf
  fonts/hanken-grotesk/HankenGrotesk-SemiBold.ttf
  fonts/hanken-grotesk/HankenGrotesk-Bold.ttf
  fonts/jetbrains-mono/JetBrainsMono-Regular.ttf
  fonts/jetbrains-mono/JetBrainsMono-Medium.ttf
  fonts/jetbrains-mono/JetBrainsMono-SemiBold.ttf
  fonts/jetbrains-mono/JetBrainsMono-Bold.ttf
  fonts/material-symbols/MaterialSymbolsOutlined.ttf)
set(_fuentes_presentes)
foreach(_f IN LISTS _fuentes_esperadas)
  if(EXISTS ${_dir_fuentes}/${_f})
    list(APPEND _fuentes_presentes ${_dir_fuentes}/${_f})
  else()
    message(WARNING "Font not found, run scripts/setup.sh: app/ui/resources/${_f}")
  endif()
endforeach()
# The glob is checked at every build, so a font added later by setup re-runs the configuration.
file(GLOB _fuentes_vistas CONFIGURE_DEPENDS ${_dir_fuentes}/fonts/*/*.ttf)
if(_fuentes_presentes)
  qt_add_resources(varnel_ui varnel_fuentes
    PREFIX "/"
    BASE ${_dir_fuentes}
    FILES ${_fuentes_presentes})
endif()
