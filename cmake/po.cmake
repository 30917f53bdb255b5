# Translations (gettext): the template made from the sources po/POTFILES names,
# each catalogue po/LL.po checked (its placeholders are the English ones) and
# compiled into build/locale, where the program finds it beside itself; the
# desktop entry and the metainfo carry every catalogue's texts.
find_program(MSGFMT msgfmt REQUIRED)
find_program(XGETTEXT xgettext REQUIRED)
find_program(NODE node REQUIRED)
file(STRINGS ${CMAKE_SOURCE_DIR}/po/LINGUAS TOLVANE_LINGUAS REGEX "^[^#]")
file(STRINGS ${CMAKE_SOURCE_DIR}/po/POTFILES TOLVANE_POTFILES REGEX "^[^#]")
list(TRANSFORM TOLVANE_POTFILES PREPEND ${CMAKE_SOURCE_DIR}/)
set(TOLVANE_I18N_TOOLS ${CMAKE_SOURCE_DIR}/scripts/i18n/make-pot.mjs ${CMAKE_SOURCE_DIR}/scripts/i18n/strings-table.mjs
    ${CMAKE_SOURCE_DIR}/scripts/i18n/po.mjs ${CMAKE_SOURCE_DIR}/scripts/i18n/placeholders.mjs
    ${CMAKE_SOURCE_DIR}/scripts/i18n/check-catalogs.mjs)

set(TOLVANE_POT ${CMAKE_BINARY_DIR}/po/tolvane.pot)
add_custom_command(
  OUTPUT ${TOLVANE_POT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/po
  COMMAND ${NODE} scripts/i18n/make-pot.mjs ${CMAKE_SOURCE_DIR} ${TOLVANE_POT}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  DEPENDS ${TOLVANE_POTFILES} ${CMAKE_SOURCE_DIR}/po/POTFILES ${TOLVANE_I18N_TOOLS}
  COMMENT "Making the translation template"
  VERBATIM)

set(TOLVANE_MO_FILES)
foreach(lang ${TOLVANE_LINGUAS})
  set(po ${CMAKE_SOURCE_DIR}/po/${lang}.po)
  set(mo ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/tolvane.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${NODE} scripts/i18n/check-catalogs.mjs ${po}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES
    COMMAND ${MSGFMT} --check -o ${mo} ${po}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    DEPENDS ${po} ${TOLVANE_I18N_TOOLS}
    COMMENT "Checking and compiling the ${lang} translation"
    VERBATIM)
  list(APPEND TOLVANE_MO_FILES ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()

set(TOLVANE_CATALOGUES ${TOLVANE_LINGUAS})
list(TRANSFORM TOLVANE_CATALOGUES PREPEND ${CMAKE_SOURCE_DIR}/po/)
list(TRANSFORM TOLVANE_CATALOGUES APPEND .po)
set(TOLVANE_DESKTOP ${CMAKE_BINARY_DIR}/com.tolvane.app.desktop)
set(TOLVANE_METAINFO ${CMAKE_BINARY_DIR}/com.tolvane.app.metainfo.xml)
add_custom_command(
  OUTPUT ${TOLVANE_DESKTOP}
  COMMAND ${MSGFMT} --desktop --template=assets/com.tolvane.app.desktop -d po -o ${TOLVANE_DESKTOP}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  DEPENDS assets/com.tolvane.app.desktop ${TOLVANE_CATALOGUES} ${TOLVANE_MO_FILES}
  COMMENT "Translating the desktop entry"
  VERBATIM)
configure_file(assets/com.tolvane.app.metainfo.xml ${CMAKE_BINARY_DIR}/com.tolvane.app.metainfo.xml.in @ONLY)
add_custom_command(
  OUTPUT ${TOLVANE_METAINFO}
  COMMAND ${MSGFMT} --xml --template=${TOLVANE_METAINFO}.in -d po -o ${TOLVANE_METAINFO}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  DEPENDS ${TOLVANE_METAINFO}.in ${TOLVANE_CATALOGUES} ${TOLVANE_MO_FILES}
  COMMENT "Translating the AppStream metainfo"
  VERBATIM)
add_custom_target(pot DEPENDS ${TOLVANE_POT})
add_custom_target(translations ALL DEPENDS ${TOLVANE_POT} ${TOLVANE_MO_FILES} ${TOLVANE_DESKTOP} ${TOLVANE_METAINFO})
