#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim/playground/site/upstream_rewrites.h"

namespace pushwren::sim::playground {
namespace {

UpstreamSite devServer() { return {"localhost", "5173", "http://localhost:5173", "localhost:5173", "/"}; }

struct Rewrite {
  std::string from;
  std::string to;
};

void PrintTo(const Rewrite& rewrite, std::ostream* out) {
  *out << '"' << rewrite.from << "\" -> \"" << rewrite.to << '"';
}

class Location : public ::testing::TestWithParam<Rewrite> {};

// A Location is rewritten only when it names the site itself, and never into a reference the
// browser would read as another host.
TEST_P(Location, PointsAtThePlaygroundOnlyWhenItNamedTheSite) {
  const auto rewritten = locationForPlayground(GetParam().from, devServer());
  EXPECT_EQ(rewritten, GetParam().to) << GetParam().from;
  if (rewritten != GetParam().from) {
    EXPECT_TRUE(rewritten.starts_with('/')) << rewritten;
    EXPECT_FALSE(rewritten.starts_with("//") || rewritten.starts_with("/\\")) << rewritten;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Location,
                         ::testing::Values(
                             // The site itself, however it is written.
                             Rewrite{"http://localhost:5173/login?next=%2Fa#top", "/login?next=%2Fa#top"},
                             Rewrite{"http://LOCALHOST:5173", "/"}, Rewrite{"//localhost:5173/a", "/a"},
                             // The site's own path "//evil.example/x" stays a path of the playground's origin.
                             Rewrite{"http://localhost:5173//evil.example/x", "/.//evil.example/x"},
                             Rewrite{"//localhost:5173//evil.example/x?y", "/.//evil.example/x?y"},
                             Rewrite{"http://localhost:5173/%2F%2Fevil.example", "/%2F%2Fevil.example"},
                             // Relative references already work and are the site's own.
                             Rewrite{"/already/relative", "/already/relative"}, Rewrite{"next", "next"},
                             // Another host, port, scheme or a user: not the site, left as the site's server wrote it.
                             Rewrite{"http://evil.example/x", "http://evil.example/x"},
                             Rewrite{"http://evil.example:5173/x", "http://evil.example:5173/x"},
                             Rewrite{"//evil.example/x", "//evil.example/x"},
                             Rewrite{"//evil.example:5173/x", "//evil.example:5173/x"},
                             Rewrite{"/\\evil.example/x", "/\\evil.example/x"},
                             Rewrite{"http://localhost:5174/a", "http://localhost:5174/a"},
                             Rewrite{"http://localhost/a", "http://localhost/a"},
                             Rewrite{"https://localhost:5173/a", "https://localhost:5173/a"},
                             Rewrite{"ws://localhost:5173/a", "ws://localhost:5173/a"},
                             Rewrite{"http://u@localhost:5173/a", "http://u@localhost:5173/a"},
                             Rewrite{"http://u:p@localhost:5173/a", "http://u:p@localhost:5173/a"},
                             Rewrite{"http://localhost:5173@evil.example/a", "http://localhost:5173@evil.example/a"},
                             Rewrite{"//u@localhost:5173/a", "//u@localhost:5173/a"},
                             Rewrite{"http://localhost.evil.example:5173/a", "http://localhost.evil.example:5173/a"},
                             Rewrite{"not a url", "not a url"}));

// A site on this machine is the site however its loopback host is spelt, as the browser reaches
// it: a server named as 127.0.0.1 that redirects to localhost (or [::1]) redirects to itself.
TEST(Location, AnyLoopbackSpellingOfALoopbackSiteIsTheSite) {
  const UpstreamSite byAddress{"127.0.0.1", "5173", "http://127.0.0.1:5173", "127.0.0.1:5173", "/"};
  const UpstreamSite byIpv6{"::1", "5173", "http://[::1]:5173", "[::1]:5173", "/"};
  for (const auto& site : {devServer(), byAddress, byIpv6}) {
    for (const auto* location : {"http://localhost:5173/login?next=%2F", "http://127.0.0.1:5173/login?next=%2F",
                                 "http://[::1]:5173/login?next=%2F", "//LocalHost:5173/login?next=%2F"}) {
      EXPECT_EQ(locationForPlayground(location, site), "/login?next=%2F") << location << " from " << site.origin;
    }
    for (const auto* elsewhere :
         {"http://localhost:5174/login", "http://127.0.0.2:5173/login", "http://[::2]:5173/login",
          "http://localhost.evil.example:5173/login", "http://u@127.0.0.1:5173/login"}) {
      EXPECT_EQ(locationForPlayground(elsewhere, site), elsewhere) << " from " << site.origin;
    }
  }
  // A site elsewhere is not this machine, whatever its port.
  const UpstreamSite remote{"site.example", "5173", "http://site.example:5173", "site.example:5173", "/"};
  EXPECT_EQ(locationForPlayground("http://localhost:5173/login", remote), "http://localhost:5173/login");
  EXPECT_EQ(locationForPlayground("http://site.example:5173/login", remote), "/login");
}

TEST(Location, ThePortDefaultsToEighty) {
  const UpstreamSite site{"127.0.0.1", "80", "http://127.0.0.1", "127.0.0.1", "/"};
  EXPECT_EQ(locationForPlayground("http://127.0.0.1/x", site), "/x");
  EXPECT_EQ(locationForPlayground("http://127.0.0.1:80/x", site), "/x");
}

class Cookie : public ::testing::TestWithParam<Rewrite> {};

TEST_P(Cookie, LosesItsDomainAndKeepsTheRest) { EXPECT_EQ(cookieForPlayground(GetParam().from), GetParam().to); }

INSTANTIATE_TEST_SUITE_P(
    Table, Cookie,
    ::testing::Values(Rewrite{"sid=1; Domain=localhost; Path=/; HttpOnly", "sid=1; Path=/; HttpOnly"},
                      Rewrite{"sid=1;domain=.example.com;Secure", "sid=1;Secure"}, Rewrite{"sid=1", "sid=1"},
                      // The cookie itself may be called domain.
                      Rewrite{"domain=kept; DOMAIN = localhost", "domain=kept"}));

class Policy : public ::testing::TestWithParam<Rewrite> {};

TEST_P(Policy, KeepsEverythingButFrameAncestors) { EXPECT_EQ(policyForWebView(GetParam().from), GetParam().to); }

INSTANTIATE_TEST_SUITE_P(
    Table, Policy,
    ::testing::Values(Rewrite{"default-src 'self'; frame-ancestors 'none'", "default-src 'self'"},
                      Rewrite{"FRAME-ANCESTORS 'none';script-src 'self'  ; img-src *", "script-src 'self'; img-src *"},
                      Rewrite{"frame-ancestors 'none'", ""}, Rewrite{"script-src 'self'", "script-src 'self'"},
                      // Only the directive of that name, not one that starts alike.
                      Rewrite{"frame-ancestorsx a; frame-src 'self'", "frame-ancestorsx a; frame-src 'self'"}));

TEST(AddressForSite, OnlyThePlaygroundsOwnAddressesChange) {
  const auto site = devServer();
  EXPECT_EQ(addressForSite("http://127.0.0.1:8080", "http://127.0.0.1:8080", site), "http://localhost:5173");
  EXPECT_EQ(addressForSite("http://127.0.0.1:8080/a?b", "http://127.0.0.1:8080", site), "http://localhost:5173/a?b");
  EXPECT_EQ(addressForSite("http://127.0.0.1:80801/a", "http://127.0.0.1:8080", site), "http://127.0.0.1:80801/a");
  EXPECT_EQ(addressForSite("https://example.com/", "http://127.0.0.1:8080", site), "https://example.com/");
}

}  // namespace
}  // namespace pushwren::sim::playground
