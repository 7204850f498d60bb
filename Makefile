# The few commands of the project. Everything else lives in CMakeLists.txt.
PRESET := mingw
BUILD  := build

.PHONY: all setup configure build second-compiler analyse test run dist clean bench pictures

all: build

setup:
	@tools/bootstrap

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

# The program also built by a second compiler and its source analysed, so
# code only one compiler accepts, or a fault no compiler reports, fails too.
second-compiler: setup
	@cmake --preset clang >/dev/null
	@cmake --build --preset clang

analyse: second-compiler
	@tools/analyse build-clang

test: build analyse
	@tools/test-session $(BUILD)/wineprefix tools/suite --preset $(PRESET)

# Only the program (and the helper its picture waits with), not the tests.
run: configure
	@cmake --build --preset $(PRESET) --target scrivet wait_for_text keep_desktop
	@tools/run-editor $(BUILD)

# The README's pictures, taken of the built program.
pictures: configure
	@cmake --build --preset $(PRESET) --target scrivet wait_for_text keep_desktop
	@tools/take-pictures $(BUILD)

# Only what the zip holds: the program (its README and licence are text).
dist: configure
	@cmake --build --preset $(PRESET) --target scrivet
	@tools/make-dist $(BUILD)

clean:
	rm -rf $(BUILD) build-clang dist

bench:
	@bench/run
