set terminal pngcairo size 800,500
set output 'durable_test.png'
set title 'A whole test against the floor of its durable writes'
set xlabel 'questions per bank'
set ylabel 'ms'
set logscale xy
set grid
set key top left
plot 'durable_test.dat' using 1:2 with linespoints title 'whole test through korvat-drive', '' using 1:3 with linespoints title 'floor', '' using 1:($3*1.3) with lines dashtype 2 title '1.3 times the floor', '' using 1:4 with linespoints title 'whole test, processor time'
