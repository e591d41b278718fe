// The Content-Disposition header of a form's part: form-data; name="photo"; filename="me.png"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

struct ContentDisposition {
    std::optional<std::string> name;
    std::optional<std::string> file_name;
};

ContentDisposition parse_content_disposition(std::string_view header);

}  // namespace kiv
