# The two everyday commands are `make run` and `make test`; see README.md.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# A short fixed run of each fuzz target in `make test`; `make fuzz` runs each for longer.
FUZZ_RUNS    ?= 10000
FUZZ_SECONDS ?= 300
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
JOBS       ?= $(shell nproc)

.PHONY: all deps build run test test-sanitize fuzz-build test-fuzz fuzz bench demo readme-images \
	install deb clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only the program: the tests are built by `make test`.
run: deps $(BUILD)/CMakeCache.txt
	@scripts/check-display
	cmake --build $(BUILD) -j $(JOBS) --target brelwick
	$(BUILD)/src/app/brelwick

test: build
	scripts/test-session ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-sanitize
	$(MAKE) --no-print-directory test-fuzz

# The unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug \
	    -DBRELWICK_SANITIZE=address,undefined
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target brelwick_unit_tests
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    scripts/test-session ctest --test-dir $(ASAN_BUILD) -L unit --output-on-failure -j $(JOBS)

# The readers of files from outside under libFuzzer (clang, with ASan and UBSan).
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++-14 -DBRELWICK_TESTS=OFF -DBRELWICK_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target record_fuzzer defaults_fuzzer shortcut_fuzzer

test-fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD) -runs=$(FUZZ_RUNS)

fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD) -max_total_time=$(FUZZ_SECONDS)

# The benchmarks' display has room for two 1920x1080 monitors side by side.
bench: deps
	cmake -S . -B $(BUILD)-bench -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release \
	    -DBRELWICK_TESTS=OFF -DBRELWICK_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	BRELWICK_SESSION_SCREEN=3840x1080x24 scripts/test-session sh bench/run $(BUILD)-bench

# The lock screen's face, drawn headless for a 1440x900 screen at scale 2: both looks, and
# the gradient that stands in for a missing desktop picture. Settings, pictures and the
# fingerprint reader of the machine are kept out, so the pictures are the same everywhere
# (but for the date).
DEMO := $(BUILD)/demo
demo: build
	@rm -rf $(DEMO) && mkdir -p $(DEMO)/home/.config/brelwick $(DEMO)/home-mac/.config/brelwick
	@mkdir -m 700 $(DEMO)/run
	python3 tests/lock/demo_wallpaper.py $(DEMO)/wallpaper.ppm
	@echo '{"macStyle": true}' > $(DEMO)/home-mac/.config/brelwick/defaults.json
	$(call demo_preview,home-mac,lock-mac.png,--wallpaper $(DEMO)/wallpaper.ppm --generic-avatar)
	$(call demo_preview,home,lock-classic.png,--wallpaper $(DEMO)/wallpaper.ppm)
	$(call demo_preview,home,lock-no-wallpaper.png,--wallpaper $(DEMO)/no-such-picture.jpg)
	env -u DISPLAY -u WAYLAND_DISPLAY HOME=$(CURDIR)/$(DEMO)/home LANGUAGE=ko LANG=ko_KR.UTF-8 \
	XDG_RUNTIME_DIR=$(CURDIR)/$(DEMO)/run $(BUILD)/tools/panes/brelwick-pane-shots $(DEMO)

demo_preview = env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME \
	-u XDG_STATE_HOME HOME=$(CURDIR)/$(DEMO)/$(1) QT_QPA_PLATFORM=offscreen LANGUAGE=ko \
	LANG=ko_KR.UTF-8 XDG_RUNTIME_DIR=$(CURDIR)/$(DEMO)/run \
	DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
	$(BUILD)/src/app/brelwick preview $(DEMO)/$(2) $(3) --time 9:41 --name "Mina Park"

# The README's pictures: the demo's lock screens and keep-awake tab at half size.
readme-images: demo
	vipsthumbnail $(DEMO)/lock-classic.png --size 960x -o $(CURDIR)/docs/lock-classic.png
	vipsthumbnail $(DEMO)/lock-mac.png --size 960x -o $(CURDIR)/docs/lock-mac.png
	vipsthumbnail $(DEMO)/settings-awake.png --size 520x -o $(CURDIR)/docs/settings.png

# `make install [PREFIX=/usr] [DESTDIR=/tmp/stage]`: the program, launcher entry, icons,
# AppStream data and manual page below $(DESTDIR)$(PREFIX), stripped.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# `make deb [DEB_DIR=...]`: the Debian package, for /usr, written to $(DEB_DIR).
DEB_DIR ?= $(BUILD)
deb: build
	cpack --config $(BUILD)/CPackConfig.cmake -B "$(abspath $(DEB_DIR))"
	@echo "Install it with: sudo apt install $$(ls "$(abspath $(DEB_DIR))"/brelwick_*.deb | tail -n1)"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BUILD)-bench
