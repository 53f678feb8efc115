// Image files decoded ahead on the preload's worker thread, as the application does with the
// editor's bitmaps: the decoder answers for a preloaded file what it answers reading the
// file itself, by whatever name the file is asked for; the answer is the file as it was when
// the worker read it, taken once (a later decode reads the file again); and the worker joins
// with images nobody took.
#include "ICanvas/Image/ICanvasImagePreload.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/common/temp_folders.h"

namespace {

using ideck::icanvas::DecodedImage;

std::string Resource(const char* name)
{
  return qmtest::ReadAll(std::string(QM_SOURCE_DIR) + "/resources/editor/" + name);
}

struct Answer
{
  bool decoded = false;
  DecodedImage image;
};

Answer FromBytes(const std::string& bytes)
{
  Answer a;
  a.decoded = ideck::icanvas::DecodeImage(bytes.data(), (int)bytes.size(), a.image);
  return a;
}

Answer FromFile(const std::string& path)
{
  Answer a;
  a.decoded = ideck::icanvas::DecodeImageFile(path.c_str(), a.image);
  return a;
}

void ExpectSame(const Answer& got, const Answer& want, const std::string& what)
{
  EXPECT_EQ(got.decoded, want.decoded) << what;
  EXPECT_EQ(got.image.width, want.image.width) << what;
  EXPECT_EQ(got.image.height, want.image.height) << what;
  EXPECT_TRUE(got.image.rgba == want.image.rgba) << what;
}

struct File
{
  const char* name;  // in the folder
  const char* asked;  // the name the decoder is asked for, under the folder
  std::string bytes;  // at the preload; empty: no file
};

TEST(ImagePreload, AnswersTheFilesAsTheWorkerReadThemOnce)
{
  const qmtest::TempFolder dir("qm-preload-");
  ASSERT_TRUE(platform::CreateFolders(dir.Path() + "/sub"));
  const std::string later = Resource("led.png");
  const std::vector<File> files = {
    {"back.jpg", "sub/../back.jpg", Resource("back.jpg")},
    {"knob.png", "knob-link.png", Resource("knob.png")},
    {"damaged.png", "damaged.png", Resource("knob.png").substr(0, 300)},
    {"missing.png", "missing.png", ""},
  };
  std::vector<std::string> paths;
  for (const File& f : files)
  {
    if (!f.bytes.empty()) qmtest::WriteAll(dir.Path() + "/" + f.name, f.bytes);
    paths.push_back(dir.Path() + "/" + f.name);
  }
  ASSERT_EQ(0, symlink("knob.png", (dir.Path() + "/knob-link.png").c_str()));

  ideck::icanvas::PreloadImageFiles(paths);
  ideck::icanvas::testing::WaitForImagePreload();
  // Every file changes (or appears) after the worker read it.
  for (const File& f : files) qmtest::WriteAll(dir.Path() + "/" + f.name, later);

  for (const File& f : files)
  {
    const std::string asked = dir.Path() + "/" + f.asked;
    ExpectSame(FromFile(asked), FromBytes(f.bytes), std::string("preloaded ") + f.asked);
    ExpectSame(FromFile(asked), FromBytes(later), std::string("read again ") + f.asked);
  }
  ideck::icanvas::EndImagePreload();
}

TEST(ImagePreload, EndsWithImagesNobodyTookAndStartsAgain)
{
  const qmtest::TempFolder dir("qm-preload-");
  const std::string knob = dir.Path() + "/knob.png", back = dir.Path() + "/back.jpg";
  qmtest::WriteAll(knob, Resource("knob.png"));
  qmtest::WriteAll(back, Resource("back.jpg"));
  // Ended at once: the worker stops after the file it is in, whatever it had done.
  ideck::icanvas::PreloadImageFiles({knob, back});
  ideck::icanvas::EndImagePreload();
  ideck::icanvas::EndImagePreload();
  qmtest::WriteAll(knob, Resource("led.png"));
  ExpectSame(FromFile(knob), FromBytes(Resource("led.png")), "after the end");

  ideck::icanvas::PreloadImageFiles({knob});
  ideck::icanvas::testing::WaitForImagePreload();
  qmtest::WriteAll(knob, Resource("prev.png"));
  ExpectSame(FromFile(knob), FromBytes(Resource("led.png")), "preloaded again");
  ideck::icanvas::EndImagePreload();
}

}  // namespace
