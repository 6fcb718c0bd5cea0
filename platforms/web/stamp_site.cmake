# Gives the site the build's version: a hash of every file of the site and of the page's source.
# Writes SITE/index.html from INDEX, with the script asked for as selka.js?v=VERSION (and the
# .wasm, which its head asks for, as selka.wasm?v=VERSION), and
# SITE/sw.js from WORKER, with the version and the list of the site's files to keep offline.
#
#   cmake -DSITE=DIR -DINDEX=index.html -DWORKER=sw.js -P stamp_site.cmake

file(GLOB_RECURSE site_files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM site_files index.html sw.js)
list(SORT site_files)

file(SHA256 ${INDEX} index_hash)
file(SHA256 ${WORKER} worker_hash)
set(digest "index.html ${index_hash}\nsw.js ${worker_hash}\n")
foreach(name IN LISTS site_files)
    file(SHA256 ${SITE}/${name} hash)
    string(APPEND digest "${name} ${hash}\n")
endforeach()
string(SHA256 version "${digest}")
string(SUBSTRING ${version} 0 16 version)

# The page itself, then every file; the program's script and .wasm by their versioned address.
set(listed "\"index.html\"")
foreach(name IN LISTS site_files)
    if(name STREQUAL "selka.js" OR name STREQUAL "selka.wasm")
        set(name "${name}?v=${version}")
    endif()
    string(APPEND listed ",\n    \"${name}\"")
endforeach()

file(READ ${INDEX} page)
string(REPLACE "src=\"selka.js\"" "src=\"selka.js?v=${version}\"" page "${page}")
string(REPLACE "fetch('selka.wasm'" "fetch('selka.wasm?v=${version}'" page "${page}")
file(WRITE ${SITE}/index.html "${page}")

file(READ ${WORKER} worker)
string(REPLACE "@SELKA_BUILD@" "${version}" worker "${worker}")
string(REPLACE "@SELKA_FILES@" "[\n    ${listed},\n]" worker "${worker}")
file(WRITE ${SITE}/sw.js "${worker}")
