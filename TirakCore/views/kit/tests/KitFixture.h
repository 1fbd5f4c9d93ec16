#pragma once

// A small resource bundle of known pictures, made in a temporary folder.

#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/kit/TirakImages.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <memory>

namespace tirak::kittest {

inline void writePicture(const std::filesystem::path& file, QSize size, QColor color, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format, 95));
}

inline void writeSvg(const std::filesystem::path& file, const char* fill)
{
    testing::writeFile(file, std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)") +
                                 R"(<rect width="10" height="10" fill=")" + fill + R"("/></svg>)");
}

struct Bundle {
    testing::TempDir folder;
    std::unique_ptr<ResourceBundle> bundle;
    std::unique_ptr<TirakImages> images;

    // Call after the files are written: the bundle indexes its folder once.
    void open()
    {
        viewtesting::application();
        bundle = std::make_unique<ResourceBundle>(folder.path());
        images = std::make_unique<TirakImages>(*bundle);
    }
};

inline QColor at(const QImage& image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); }

} // namespace tirak::kittest
