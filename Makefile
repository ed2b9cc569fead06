# Kestrava — the index of commands. Every target installs what it needs first.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-slow test-asan test-tsan bench install check-windows windows installer test-windows deb fuzz clean

all: build

## deps: install the missing Debian packages for building and testing (root or sudo)
deps:
	scripts/deps.sh test

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

## build: compile build/kestrava and the test programs
build:
	scripts/deps.sh build
	@$(MAKE) --no-print-directory $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

## run: build, then start Kestrava with this folder as its working directory
run: build
	./$(BUILD)/kestrava

## test: install what is missing, build, and run every test
test:
	scripts/deps.sh test
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow
	scripts/e2e.sh

## test-slow: the tests that take minutes (the real 90-100 s heartbeat window)
test-slow: build
	cd $(BUILD) && ctest --output-on-failure -L slow

## test-asan: the unit and API tests built with AddressSanitizer and UBSan (build-asan/)
test-asan:
	scripts/deps.sh test
	scripts/sanitized-tests.sh asan $(JOBS)

## test-tsan: the unit and API tests built with ThreadSanitizer (build-tsan/)
test-tsan:
	scripts/deps.sh test
	scripts/sanitized-tests.sh tsan $(JOBS)

## bench: the benchmarks of bench/, printing ratios to their floors
bench:
	scripts/deps.sh bench
	@$(MAKE) --no-print-directory build
	bench/run.sh $(BUILD)

## install: lay out the packaged form under PREFIX (bin/kestrava, share/kestrava/frontend)
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

## check-windows: compile the Windows platform files with MinGW (not part of test)
check-windows:
	scripts/deps.sh windows
	scripts/check-windows.sh

## windows: cross-build dist/kestrava-windows-x64.zip (the libraries built once into the user's cache)
windows:
	scripts/deps.sh windows
	BUILD=$(BUILD) JOBS=$(JOBS) KESTRAVA_DEPS_JOBS=$(JOBS) scripts/windows-build.sh

## installer: dist/kestrava-setup-x64.exe, the per-user Windows installer (NSIS)
installer: windows
	BUILD=$(BUILD) scripts/windows-installer.sh

## test-windows: the API tests and the Windows-only cases against kestrava.exe under Wine,
## under code page 1252 and 932, and the installer's silent install and uninstall
test-windows: installer
	scripts/deps.sh test
	@$(MAKE) --no-print-directory build
	BUILD=$(BUILD) JOBS=$(JOBS) KESTRAVA_DEPS_JOBS=$(JOBS) scripts/test-windows.sh

## deb: dist/kestrava_<version>_amd64.deb, the Linux package (tested in make test)
deb: build
	scripts/deps.sh deb
	BUILD=$(BUILD) scripts/make-deb.sh

## fuzz: run each libFuzzer target for a bounded time
fuzz:
	scripts/deps.sh test
	scripts/fuzz.sh

clean:
	rm -rf $(BUILD)
