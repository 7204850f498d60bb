# The few commands of the project. Everything else lives in CMakeLists.txt.
PRESET := mingw
BUILD  := build

.PHONY: all setup configure build test run dist clean bench

all: build

setup:
	@tools/bootstrap

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@tools/test-session $(BUILD)/wineprefix ctest --preset $(PRESET)

run: build
	@tools/run-editor $(BUILD)

dist: build
	@tools/make-dist $(BUILD)

clean:
	rm -rf $(BUILD) dist

bench:
	@bench/run
