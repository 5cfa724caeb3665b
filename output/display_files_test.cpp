#include "output/display_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "door/door.h"
#include "tests/support/fakes.h"

namespace output {
namespace {

namespace fs = std::filesystem;

// A board folder of its own for each test.
class DisplayFiles : public ::testing::Test {
 protected:
  DisplayFiles() {
    dir = fs::temp_directory_path() / ("splash_display_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~DisplayFiles() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  fs::path dir;
  testing_support::TestDoor t;
};

TEST_F(DisplayFiles, VariantChoice) {
  struct Case {
    const char* name;
    int graphics, variant;
    bool variantExists;
    bool takesVariant;
  } cases[] = {
      {"ansi caller, variant asked and present", 1, 1, true, true},
      {"plain caller never gets it", 0, 1, true, false},
      {"other graphics modes are not ANSI", 2, 1, true, false},
      {"variant not asked", 1, 0, true, false},
      {"variant missing", 1, 1, false, false},
  };
  for (const auto& c : cases) {
    fs::remove(dir / "TITLEG");
    Write("TITLE", "plain\r\n");
    if (c.variantExists) Write("TITLEG", "ansi\r\n");
    t.door.st.GraphicsMode = c.graphics;
    std::string name = Path("TITLE");
    DisplayFile(t.door, name, c.variant, 0, 0);
    EXPECT_EQ(name, c.takesVariant ? Path("TITLE") + "G." : Path("TITLE")) << c.name;
  }
}

}  // namespace
}  // namespace output
