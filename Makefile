# Entry points for people and CI. Everything configures through CMake presets.
PRESET       ?= debug
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# The simulator's port in the Linux screenshot, shown in its port box.
SCREENSHOT_PORT ?= 2323

# Debian packages the build, the tests and the benchmarks need; the accessibility tests read the
# window through AT-SPI (pyatspi) on a session bus of its own, and run the screen reader Orca
# against it (speaking through speech-dispatcher and espeak-ng), the keys pressed with xdotool.
PACKAGES := cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins \
            libgtest-dev libgmock-dev libbenchmark-dev liblua5.1-0-dev libtelnet-dev \
            fonts-dejavu-core socat inetutils-telnetd procserv ccache \
            desktop-file-utils appstream man-db libxml2-utils binutils \
            clang-format clang-tidy \
            g++-mingw-w64-x86-64-posix googletest wine wine64 xvfb nsis \
            python3-pyatspi at-spi2-core dbus-daemon \
            orca speech-dispatcher espeak-ng xdotool
# What `make package` needs beyond that: dpkg-shlibdeps for the dependencies, lintian to check.
PACKAGE_PACKAGES := dpkg-dev lintian
FUZZ_PACKAGES := clang libclang-rt-14-dev
# The flood benchmark sets the window against PuTTY under Xvfb and presses keys there.
BENCH_PACKAGES := putty xvfb xdotool
# The Windows screenshot is taken from the virtual display with ImageMagick's import.
SCREENSHOT_PACKAGES := imagemagick

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps deps-fuzz deps-bench deps-package deps-screenshot build program test test-one tsa quick lint format run package demo demo-serial bench fuzz clean windows test-windows windows-package screenshot windows-screenshot bench-windows

define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

deps-fuzz:
	$(call install_missing,$(FUZZ_PACKAGES))

deps-bench:
	$(call install_missing,$(BENCH_PACKAGES))

deps-package:
	$(call install_missing,$(PACKAGE_PACKAGES))

deps-screenshot:
	$(call install_missing,$(SCREENSHOT_PACKAGES))

build: deps
	@[ -f build/$(PRESET)/build.ninja ] || cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

# The lint step (style, clang-tidy and the locking rules) first, then every test, once plainly
# and once under each sanitizer, then the Windows build under wine.
test: deps lint
	$(MAKE) --no-print-directory PRESET=debug test-one
	$(MAKE) --no-print-directory PRESET=asan test-one
	$(MAKE) --no-print-directory PRESET=tsan test-one
	$(MAKE) --no-print-directory test-windows

test-one: build
	ctest --preset $(PRESET) -j $(JOBS)

# Clang's thread-safety analysis as a whole clang build that fails on any locking rule broken
# (GUARDED_BY, REQUIRES, EXCLUDES). Nothing is run. `make lint` checks the same rules, tests
# included, without building.
tsa: deps deps-fuzz
	@[ -f build/tsa/build.ninja ] || cmake --preset tsa
	cmake --build --preset tsa -j $(JOBS)

# The plain run alone, for a quick check while working.
quick:
	$(MAKE) --no-print-directory PRESET=debug test-one

# The Windows program, cross-built: build/windows/app/kelvara.exe.
WINEPREFIX_DIR := $(CURDIR)/build/windows/wineprefix
WINE_ENV := WINEPREFIX=$(WINEPREFIX_DIR) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

windows: deps
	@[ -f build/windows/build.ninja ] || cmake --preset windows
	$(WINE_ENV) cmake --build --preset windows -j $(JOBS)

# The Windows suites under wine, in a fresh prefix made for the run, with a home folder of its
# own: wine links the user's Documents and Desktop to the home folder, and two runs at once must not
# share the settings file the package test leaves there. The window suites on a
# virtual display, large enough for the window at 192 pixels per inch. No window manager runs
# there, so wine would wait 2 s for one at every hidden window: its windows are left unmanaged
# instead. The end-to-end test runs the program against the simulator of the debug tree.
test-windows: deps
	rm -rf $(WINEPREFIX_DIR)
	@[ -f build/debug/build.ninja ] || cmake --preset debug
	cmake --build --preset debug -j $(JOBS) --target modsim
	@[ -f build/windows/build.ninja ] || cmake --preset windows
	cmake --build --preset windows -j $(JOBS)
	mkdir -p $(WINEPREFIX_DIR)/home
	$(WINE_ENV) HOME=$(WINEPREFIX_DIR)/home tests/support/with-xvfb.sh -s '-screen 0 2560x1600x24' sh -c 'wineserver -p 120 && wineboot --init >/dev/null 2>&1; \
	  wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null; \
	  ctest --preset windows -j 2; rc=$$?; wineserver -k; exit $$rc'

# The window against the module simulator on port SCREENSHOT_PORT, driven into the state its screenshot
# shows (tests/e2e/qt/WindowScene.cpp), on a virtual display: its client area as
# dist/linux/screenshots/main-window.png.
screenshot: deps
	@[ -f build/debug/build.ninja ] || cmake --preset debug
	cmake --build --preset debug -j $(JOBS) --target window_scene
	QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' \
	  build/debug/tests/e2e/window_scene $(SCREENSHOT_PORT) dist/linux/screenshots/main-window.png

# The window under wine, in the state of the Linux screenshot, beside it as
# dist/windows/screenshots/main-window.png (its client area, as the Linux one) and, with the
# frame wine draws, main-window-framed.png.
windows-screenshot: windows deps-screenshot
	@[ -f build/debug/build.ninja ] || cmake --preset debug
	cmake --build --preset debug -j $(JOBS) --target modsim
	KELVARA_SCREENSHOT_FRAME=dist/windows/screenshots/main-window-framed.png \
	  tests/e2e/win32/screenshot.sh build/windows build/debug/tools/modsim/kelvara-modsim \
	  dist/windows/screenshots/main-window.png

# The Windows release files, build/windows/package/kelvara-*-win64.zip and .exe: a ZIP of the
# program, README.txt and LICENSE.txt, and a per-user installer made with NSIS.
windows-package: deps
	@[ -f build/windows/build.ninja ] || cmake --preset windows
	cmake --build --preset windows -j $(JOBS) --target kelvara
	cpack --config build/windows/CPackConfig.cmake

# Our own sources: the style check covers them all; clang-tidy reads the compile commands of the
# debug tree (configured here if need be, not built) and the nearest .clang-tidy, tests' lighter.
LINT_DIRS    := app telnet platform tools tests bench
LINT_SOURCES := find $(LINT_DIRS) -name '*.cpp' -o -name '*.h'
TIDY_FILES   := '^$(CURDIR)/(app|telnet|platform|tools|tests)/.*\.cpp$$'

lint: deps
	@$(LINT_SOURCES) | sort | xargs -P $(JOBS) -n 8 clang-format --dry-run -Werror
	@[ -f build/debug/build.ninja ] || cmake --preset debug
	run-clang-tidy -p build/debug -j $(JOBS) -quiet -extra-arg=-Wthread-safety $(TIDY_FILES)

# Rewrites our own sources in the house style.
format:
	$(LINT_SOURCES) | xargs clang-format -i

# The optimised program and what installs with it, from the release tree but without building
# that tree's tests and benchmarks: a user's first `make run` should not wait for them.
program: deps
	@[ -f build/release/build.ninja ] || cmake --preset release
	cmake --build --preset release -j $(JOBS) --target kelvara modsim kv_dist

run: program
	./build/release/app/kelvara

# A Debian package (build/release/package/kelvara_*.deb) of what `cmake --install` installs,
# into /usr, checked by lintian.
package: program deps-package
	cpack --config build/release/CPackConfig.cmake
	lintian --info build/release/package/kelvara_*.deb

# The window against the module simulator, from a working directory of its own whose
# kelvara.ini points at the simulator. The simulator stops when the window closes.
demo: build
	@mkdir -p demo
	@printf '[Edits]\r\nEdit1=127.0.0.1\r\nEdit2=2323\r\n[AccessPoint]\r\nPassword=123456789012\r\n' > demo/kelvara.ini
	@./build/$(PRESET)/tools/modsim/kelvara-modsim --port 2323 --negotiate --log demo/modsim.log & sim=$$!; \
	  trap 'kill $$sim 2>/dev/null' EXIT INT TERM; \
	  cd demo && ../build/$(PRESET)/app/kelvara

# The window against the simulator's serial console (the firmware of 2020) on a pseudo-terminal,
# reached through the link demo/serial/ttyMODULE at 115200 bit/s, as a module on a USB cable.
demo-serial: build
	@mkdir -p demo/serial
	@printf '[Edits]\r\nEdit1=$(CURDIR)/demo/serial/ttyMODULE\r\nEdit2=115200\r\n' > demo/serial/kelvara.ini
	@rm -f demo/serial/ttyMODULE
	@./build/$(PRESET)/tools/modsim/kelvara-modsim --serial --serial-link demo/serial/ttyMODULE --firmware 2020 \
	  --log demo/serial/modsim.log & sim=$$!; \
	  trap 'kill $$sim 2>/dev/null' EXIT INT TERM; \
	  for i in $$(seq 50); do [ -e demo/serial/ttyMODULE ] && break; sleep 0.1; done; \
	  cd demo/serial && ../../build/$(PRESET)/app/kelvara

bench: deps deps-bench
	$(MAKE) --no-print-directory PRESET=release build
	./build/release/bench/kelvara_bench
	bench/startup.sh build/release/bench
	QT_QPA_PLATFORM=offscreen ./build/release/bench/memo_bench
	QT_QPA_PLATFORM=offscreen ./build/release/bench/memo_bench --lines 2000000
	QT_QPA_PLATFORM=offscreen ./build/release/bench/flood_bench
	QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" ./build/release/bench/flood_bench --no-putty
	$(MAKE) --no-print-directory bench-windows

# Start-up to a shown window under wine, kelvara.exe against a bare Win32 window of its size.
bench-windows: windows
	bench/startup-windows.sh build/windows

fuzz: deps deps-fuzz
	@[ -f build/fuzz/build.ninja ] || cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target filter_fuzz profile_fuzz console_fuzz
	@for t in filter profile console; do \
	  mkdir -p build/fuzz/corpus/$$t; \
	  echo "== $${t}_fuzz for $(FUZZ_SECONDS) s"; \
	  ./build/fuzz/tests/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    build/fuzz/corpus/$$t tests/fuzz/corpus/$$t > build/fuzz/$$t.log 2>&1; rc=$$?; \
	  grep -E 'Done|stat::number_of_executed_units|ERROR|SUMMARY' build/fuzz/$$t.log; \
	  [ $$rc = 0 ] || exit $$rc; \
	done

clean:
	rm -rf build
