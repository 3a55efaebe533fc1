# The application's identity, read once from config/app.json and config/package.json.
# Everything else that names the application (project version, desktop entry,
# AppStream metainfo, the macOS property list, the Debian package) takes it from the
# variables set here.
#
#   BRIVANE_PRODUCT_NAME   identity.product_name     "Brivane"
#   BRIVANE_VERSION        identity.version          also the project version
#   BRIVANE_APP_ID         identity.identifier       reverse-domain application id
#   BRIVANE_URL_SCHEME     the deep-link plug-in's one desktop scheme
#   BRIVANE_MACOS_MINIMUM  packaging.macos_minimum_system_version
#   BRIVANE_PACKAGE_NAME   package.json's package_name, the Debian package
#   BRIVANE_EXECUTABLE     the program's file name: the product name in lower case
#                          (what GTK's program name and WM_CLASS derive from too)
get_filename_component(_identity_dir ${CMAKE_CURRENT_LIST_DIR}/../config ABSOLUTE)
file(READ ${_identity_dir}/app.json _app_json)
file(READ ${_identity_dir}/package.json _package_json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${_identity_dir}/app.json ${_identity_dir}/package.json)

string(JSON BRIVANE_PRODUCT_NAME GET "${_app_json}" identity product_name)
string(JSON BRIVANE_VERSION GET "${_app_json}" identity version)
string(JSON BRIVANE_APP_ID GET "${_app_json}" identity identifier)
string(JSON BRIVANE_MACOS_MINIMUM GET "${_app_json}" packaging macos_minimum_system_version)
string(JSON _scheme_count LENGTH "${_app_json}" plugins deep-link desktop schemes)
if(NOT _scheme_count EQUAL 1)
  message(FATAL_ERROR "config/app.json: the deep-link plug-in must claim exactly one scheme")
endif()
string(JSON BRIVANE_URL_SCHEME GET "${_app_json}" plugins deep-link desktop schemes 0)
string(JSON BRIVANE_PACKAGE_NAME GET "${_package_json}" package_name)
string(TOLOWER "${BRIVANE_PRODUCT_NAME}" BRIVANE_EXECUTABLE)

# package.json restates name and version; they must agree with the record.
string(JSON _package_version GET "${_package_json}" version)
string(JSON _package_product GET "${_package_json}" name)
if(NOT _package_version STREQUAL BRIVANE_VERSION OR NOT _package_product STREQUAL BRIVANE_PRODUCT_NAME)
  message(FATAL_ERROR "config/package.json: name and version must be those of config/app.json "
                      "(${BRIVANE_PRODUCT_NAME} ${BRIVANE_VERSION})")
endif()
# CMake's project() takes only numeric versions; a pre-release or build suffix stays
# in BRIVANE_VERSION.
if(NOT BRIVANE_VERSION MATCHES "^([0-9]+\\.[0-9]+\\.[0-9]+)")
  message(FATAL_ERROR "config/app.json: version ${BRIVANE_VERSION} is not major.minor.patch")
endif()
set(BRIVANE_PROJECT_VERSION ${CMAKE_MATCH_1})
