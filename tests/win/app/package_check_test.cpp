// The installer's check of its own packages, on copies of the real
// ZEMSetup.exe loaded as data files: intact, and with one byte flipped in
// each package's catalog and data and in a stored hash. And the SHA-256
// behind it, against the standard's test vectors.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/embedded_package.h"
#include "app/package_check.h"
#include "app/product_check.h"
#include "app/resource_ids.h"
#include "base/win/scoped_resource.h"
#include "base/win/sha256.h"
#include "tests/win/common/scratch_folder.h"

namespace zem::app {
namespace {

using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

TEST(Sha256Test, MatchesTheKnownVectors) {
  const std::string million_a(1000000, 'a');
  const std::string beyond_a_piece(3 * (1 << 20) + 5, 'z');  // Update feeds 1 MiB at a time
  struct Case {
    std::string input;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {million_a, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    win::Sha256Digest digest;
    ASSERT_TRUE(win::Sha256Of(c.input.data(), c.input.size(), &digest)) << c.input.size();
    EXPECT_EQ(win::Sha256Hex(digest), c.hex) << c.input.size() << " bytes";
  }
  // In pieces of any size, as in one.
  win::Sha256Digest whole, pieces;
  ASSERT_TRUE(win::Sha256Of(beyond_a_piece.data(), beyond_a_piece.size(), &whole));
  win::Sha256 hasher = win::Sha256::Create();
  ASSERT_TRUE(hasher);
  ASSERT_TRUE(hasher.Update(beyond_a_piece.data(), 7));
  ASSERT_TRUE(hasher.Update(beyond_a_piece.data() + 7, beyond_a_piece.size() - 7));
  ASSERT_TRUE(hasher.Finish(&pieces));
  EXPECT_EQ(whole, pieces);
  EXPECT_FALSE(hasher.Update("x", 1)) << "a finished hasher takes no more";
}

class PackageCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReadBytes(ZEM_TEST_SETUP_EXE, &image_)) << "no ZEMSetup.exe";
  }

  // The offset in the installer's file of resource "#id" of |type|.
  size_t OffsetOf(const wchar_t* type, int id) {
    win::ScopedModule module(Load(ZEM_TEST_SETUP_EXE));
    const uint8_t* bytes = nullptr;
    DWORD size = 0;
    if (!module || !FindResourceBytes(module.Get(), type, id, &bytes, &size)) return std::string::npos;
    const std::string piece(reinterpret_cast<const char*>(bytes), size);
    const size_t at = image_.find(piece);
    return at != std::string::npos && image_.find(piece, at + 1) == std::string::npos ? at
                                                                                        : std::string::npos;
  }

  static HMODULE Load(const std::wstring& path) {
    return ::LoadLibraryExW(path.c_str(), nullptr,
                            LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  }

  std::string image_;
  ScratchFolder scratch_{L"package check"};
};

TEST_F(PackageCheckTest, AnIntactInstallerPassesAndEveryFlippedByteIsNamed) {
  struct Case {
    const char* name;
    const wchar_t* type;  // the resource with the flipped byte; null: none
    int id;
    size_t at_fraction_percent;  // where in it
    PackageCheck setup_module;
    PackageCheck product;
    const wchar_t* detail;
  } cases[] = {
      {"intact", nullptr, 0, 0, PackageCheck::kIntact, PackageCheck::kIntact, L""},
      {"setup module catalog", L"XML", ZEM_IDR_SETUP_MODULE_XML, 50, PackageCheck::kDamaged,
       PackageCheck::kIntact, L"setup module: the catalog does not match its SHA-256"},
      {"setup module data, first byte", L"DATA", ZEM_IDR_SETUP_MODULE_DATA, 0, PackageCheck::kDamaged,
       PackageCheck::kIntact, L"setup module: the data does not match its SHA-256"},
      {"product catalog", L"XML", ZEM_IDR_PRODUCT_XML, 99, PackageCheck::kIntact,
       PackageCheck::kDamaged, L"product: the catalog does not match its SHA-256"},
      {"product data, middle", L"DATA", ZEM_IDR_PRODUCT_DATA, 50, PackageCheck::kIntact,
       PackageCheck::kDamaged, L"product: the data does not match its SHA-256"},
      {"product data, last byte", L"DATA", ZEM_IDR_PRODUCT_DATA, 100, PackageCheck::kIntact,
       PackageCheck::kDamaged, L"product: the data does not match its SHA-256"},
      {"product's stored hash", L"SHA256", ZEM_IDR_PRODUCT_HASH, 60, PackageCheck::kIntact,
       PackageCheck::kDamaged, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string copy = image_;
    if (c.type) {
      const size_t at = OffsetOf(c.type, c.id);
      ASSERT_NE(at, std::string::npos) << "resource not found once in the file";
      win::ScopedModule module(Load(ZEM_TEST_SETUP_EXE));
      const uint8_t* bytes = nullptr;
      DWORD size = 0;
      ASSERT_TRUE(FindResourceBytes(module.Get(), c.type, c.id, &bytes, &size));
      const size_t offset = at + (size - 1) * c.at_fraction_percent / 100;
      // A hex digit stays a hex digit; any other byte is inverted.
      copy[offset] = c.type == std::wstring(L"SHA256") ? (copy[offset] == '0' ? '1' : '0')
                                                        : static_cast<char>(~copy[offset]);
    }
    const std::wstring path = scratch_.Join(L"copy" + std::to_wstring(n++) + L".exe");
    ASSERT_TRUE(WriteBytes(path, copy));
    win::ScopedModule module(Load(path));
    ASSERT_TRUE(module) << "the copy does not load as a data file";
    const InstallerPackagesCheck check = CheckInstallerPackages(module.Get());
    EXPECT_EQ(check.setup_module, c.setup_module);
    EXPECT_EQ(check.product, c.product);
    if (c.detail) {
      EXPECT_EQ(check.detail, c.detail);
    }
  }
}

TEST_F(PackageCheckTest, APackageWithoutItsHashOrWithAnUnreadableOneIsDamaged) {
  // This test program carries no packages: every resource is missing.
  std::wstring detail;
  EXPECT_EQ(CheckEmbeddedPackage(::GetModuleHandleW(nullptr), ZEM_IDR_PRODUCT_XML, ZEM_IDR_PRODUCT_DATA,
                                 ZEM_IDR_PRODUCT_HASH, &detail),
            PackageCheck::kDamaged);
  EXPECT_EQ(detail, L"no SHA-256 resource");
  // A hash resource that has not the form of two lines of hex digits.
  const size_t at = OffsetOf(L"SHA256", ZEM_IDR_SETUP_MODULE_HASH);
  ASSERT_NE(at, std::string::npos);
  std::string copy = image_;
  copy[at + 64] = ' ';  // the first line's end
  const std::wstring path = scratch_.Join(L"unreadable.exe");
  ASSERT_TRUE(WriteBytes(path, copy));
  win::ScopedModule module(Load(path));
  ASSERT_TRUE(module);
  EXPECT_EQ(CheckEmbeddedPackage(module.Get(), ZEM_IDR_SETUP_MODULE_XML, ZEM_IDR_SETUP_MODULE_DATA,
                                 ZEM_IDR_SETUP_MODULE_HASH, &detail),
            PackageCheck::kDamaged);
  EXPECT_EQ(detail, L"the SHA-256 resource is unreadable");
}

// A product check whose thread never started is made when the gate is
// asked, not skipped: this test program carries no product package, so the
// product counts as damaged.
TEST(ProductCheckGateTest, ACheckThatNeverRanIsMadeWhenAsked) {
  CProductCheck check(::GetModuleHandleW(nullptr));
  ProductCheckGate gate(&check, false);
  EXPECT_FALSE(gate.ConfirmProductIntact());
  EXPECT_TRUE(check.checked());
  EXPECT_EQ(check.result(), PackageCheck::kDamaged);
  EXPECT_FALSE(gate.ConfirmProductIntact()) << "the same answer again";
}

}  // namespace
}  // namespace zem::app
