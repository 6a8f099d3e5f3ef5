/*
 * Joins a bare name to the folder from getDocumentDir and writes or reads the whole file there,
 * once isPlainFileComponent has accepted the name.
 */
#include "logic/core/DocumentFiles.h"

#include <sys/stat.h>

#include "logic/core/LogSupport.h"
#include "logic/core/Settings.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"

bool writeFileToDocumentPath(std::string_view fileName, std::size_t length, const void* bytes)
{
    // Null bytes are accepted with a length of 0, which writes an empty file.
    if (!platform::isPlainFileComponent(fileName) || (!bytes && length > 0))
        return false;
    const std::string path = getDocumentDir() + "/" + std::string(fileName);
    return platform::Files::writeAtomically(
        path, std::string_view(static_cast<const char*>(bytes), bytes ? length : 0), 0600);
}

std::string readFileFromDocumentPath(std::string_view fileName)
{
    if (!platform::isPlainFileComponent(fileName))
        return std::string();
    const std::string name(fileName);
    const std::string path = getDocumentDir() + "/" + name;
    // A missing file is the usual case and is not logged.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::string();
    std::optional<std::string> content = platform::Files::read(path);
    if (!content) {
        // The file exists but could not be read; the caller gets the same empty text as for a
        // missing or an empty file.
        RAVO_LOG_ERROR(">>>read file failed! file name = %s\n", name.c_str());
        return std::string();
    }
    return std::move(*content);
}
