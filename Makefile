# Thin wrapper over CMake presets. The README's two commands are `make run` and `make test`.
MAKEFLAGS += --no-print-directory
PRESET ?= default
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages the build and the window need (see README, dependencies).
DEB_PACKAGES := build-essential cmake pkg-config git \
  libsdl2-dev libx11-dev libepoxy-dev libstb-dev fonts-dejavu-core libbox2d-dev librecast-dev \
  libopenal-dev nlohmann-json3-dev libsqlite3-dev libcurl4-openssl-dev \
  libhowardhinnant-date-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev \
  xvfb xauth clang-format \
  libcpp-httplib-dev libssl-dev openssl libpqxx-dev postgresql
# The service's device-page test drives a real browser; CI installs it too.
BROWSER_PACKAGES := chromium

.PHONY: deps deps-browser bench-server configure build run test bench asan format format-check clean

deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	else echo "all dependencies present"; fi

deps-browser:
	@$(MAKE) deps DEB_PACKAGES="$(BROWSER_PACKAGES)"

configure:
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: deps configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target vialcaster
	@$(BUILD_DIR)/vialcaster $(ARGS)

test: deps build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

asan:
	@$(MAKE) test PRESET=asan

bench: build
	@$(BUILD_DIR)/vialcaster_bench $(ARGS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	@rm -rf build
