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
  xvfb xauth xdotool clang-format \
  libcpp-httplib-dev libssl-dev openssl libpqxx-dev postgresql
# The service's device-page test drives a real browser; CI installs it too.
BROWSER_PACKAGES := chromium

# The fuzz preset's compiler and its libFuzzer runtime.
FUZZ_PACKAGES := clang-14 libclang-rt-14-dev
FUZZ_SECONDS ?= 60
# Kill trials of the crash test.
N ?= 50

.PHONY: deps deps-browser bench-server fuzz-deps install-packages configure build run test bench asan fuzz crashtest format format-check clean

deps:
	@$(MAKE) install-packages PACKAGES="$(DEB_PACKAGES)"

fuzz-deps:
	@$(MAKE) install-packages PACKAGES="$(FUZZ_PACKAGES)"

install-packages:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	else echo "all dependencies present"; fi

deps-browser:
	@$(MAKE) install-packages PACKAGES="$(BROWSER_PACKAGES)"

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
	@LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp $(MAKE) test PRESET=asan

# Each reader of outside data under libFuzzer for FUZZ_SECONDS; new inputs collect in
# build/fuzz/corpus, crashes in build/fuzz/artifacts (the run stops at the first).
fuzz: deps fuzz-deps
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target fuzz_targets
	@mkdir -p build/fuzz/artifacts
	@for seeds in fuzz/corpus/*/; do \
	  name=$$(basename $$seeds); mkdir -p build/fuzz/corpus/$$name; \
	  echo "fuzz_$$name: $(FUZZ_SECONDS) s"; \
	  build/fuzz/fuzz_$$name -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/$$name- \
	    build/fuzz/corpus/$$name $$seeds 2>build/fuzz/fuzz_$$name.log || \
	    { tail -n 40 build/fuzz/fuzz_$$name.log; exit 1; }; \
	  grep -E "^stat::number_of_executed_units|^Done" build/fuzz/fuzz_$$name.log | tr '\n' ' '; echo; \
	done

# Kills headless bot play with SIGKILL at random moments, N times, checking the store after each.
crashtest: build
	@python3 tools/crashtest.py --binary $(BUILD_DIR)/vialcaster --trials $(N)

bench: build
	@$(BUILD_DIR)/vialcaster_bench $(ARGS)

# The service under load over TLS (SQLite and PostgreSQL, one core and four) and its scores query.
bench-server: build
	@$(BUILD_DIR)/server/vialcaster_server_bench $(ARGS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	@rm -rf build
